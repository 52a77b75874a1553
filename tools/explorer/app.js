// The float explorer: reads the view from the address, asks the server's
// JSON API (the tool's documents, docs/tool.md) and draws one card per
// format with its bit fields, texts and neighbours.
"use strict";

// Shown when the address names no formats.
const COMMON_FORMATS = ["ieee_half", "ieee_single", "ieee_double",
  "ieee_extended_intel_128", "ibm_extended", "decimal_double"];
// Decimal texts longer than this are cut, with a button to see them whole.
const CUT_LENGTH = 64;
// The rounding directions besides ties to even (the default, ""), as the
// API names them, and how the page's message says them.
const ROUNDINGS = { away: "to nearest, ties away from zero",
                    zero: "toward zero", up: "upward", down: "downward" };
// The IEEE flags, the most telling first (as the tool picks a status), with
// what each means; the cards' titles explain them on hover.
const FLAGS = [
  ["invalid", "invalid operation: the operation has no meaningful result " +
   "(0/0, Inf − Inf, 0 × Inf, a signalling NaN operand, a value the " +
   "format cannot hold at all), so it gives a NaN where the format has one"],
  ["division_by_zero", "division by zero: a finite nonzero value divided " +
   "by zero gives an exact infinity"],
  ["overflow", "overflow: the rounded result is past the largest finite " +
   "value; it became an infinity (where the format has one) or, where the " +
   "direction leads towards zero, the largest finite value"],
  ["underflow", "underflow: the result is tiny (below the smallest normal " +
   "value) and had to be rounded"],
  ["inexact", "inexact: the result was rounded, so it differs from the " +
   "exact value"],
];

const $ = (id) => document.getElementById(id);
let knownFormats = [];

// ---------------------------------------------------------------------------
// The view and the address.

// The view: what the address holds.  read is "value" or "image"; an image is
// read in formats[0].
function viewFromAddress() {
  const q = new URLSearchParams(location.search);
  const formats = (q.get("formats") || "").split(",").filter(
    (f) => knownFormats.includes(f));
  return {
    value: q.get("value") || "",
    read: q.get("read") === "image" ? "image" : "value",
    formats: formats.length ? formats : COMMON_FORMATS.filter(
      (f) => knownFormats.includes(f)),
    digits: /^(\d+|exact)$/.test(q.get("digits") || "") ? q.get("digits") : "",
    encoding: q.get("encoding") === "dpd" ? "dpd" : "",
    wordOrder: q.get("word_order") === "off" ? "off" : "",
    rounding: Object.hasOwn(ROUNDINGS, q.get("rounding") || "")
      ? q.get("rounding") : "",
  };
}

function addressOf(view) {
  const q = new URLSearchParams();
  q.set("value", view.value);
  if (view.read !== "value") q.set("read", view.read);
  q.set("formats", view.formats.join(","));
  if (view.digits) q.set("digits", view.digits);
  if (view.encoding) q.set("encoding", view.encoding);
  if (view.wordOrder) q.set("word_order", view.wordOrder);
  if (view.rounding) q.set("rounding", view.rounding);
  return "?" + q.toString();
}

function viewFromForm() {
  const formats = [...document.querySelectorAll("#format-list input:checked")]
    .map((box) => box.value);
  return {
    value: $("input").value.trim(),
    read: $("read").value,
    formats,
    digits: $("digits").value,
    encoding: $("encoding").value,
    wordOrder: $("word-order").value,
    rounding: $("rounding").value,
  };
}

function showViewInForm(view) {
  $("input").value = view.value;
  $("read").value = view.read;
  $("digits").value = view.digits;
  $("encoding").value = view.encoding;
  $("word-order").value = view.wordOrder;
  $("rounding").value = view.rounding;
  for (const box of document.querySelectorAll("#format-list input"))
    box.checked = view.formats.includes(box.value);
  showChosenFormats();
}

// The summary of the (folded) format list names the chosen ones.
function showChosenFormats() {
  const chosen = [...document.querySelectorAll("#format-list input:checked")]
    .map((box) => box.value);
  $("formats-chosen").textContent = chosen.length === knownFormats.length
    ? `all ${chosen.length}` : chosen.join(", ") || "none";
}

// Moves to VIEW: a new history entry, the form and the cards.
async function go(view, focus) {
  history.pushState(null, "", addressOf(view));
  showViewInForm(view);
  await render(view, focus);
}

// ---------------------------------------------------------------------------
// The API.

class ApiError extends Error {}

async function api(path, params) {
  const response = await fetch(path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(params),
  });
  const doc = await response.json();
  if (!response.ok)
    throw new ApiError(doc.error ? doc.error.message : response.statusText);
  return doc;
}

// The paths whose commands round: they take the view's direction.  Decoding
// an image is exact.
const ROUNDED_PATHS = ["/api/show", "/api/eval"];

// The document of PATH for PARAMS with the view's options: digits, decimal
// encoding, word order and, where the command rounds, the direction.
function ask(path, params, view) {
  if (view.digits) params.digits = view.digits;
  if (view.encoding) params.decimal_encoding = view.encoding;
  if (view.wordOrder) params.word_order = view.wordOrder;
  if (view.rounding && ROUNDED_PATHS.includes(path))
    params.rounding = view.rounding;
  return api(path, params);
}

// The rows of VALUE (a number or an expression) in the view's formats.
async function valueRows(view) {
  try {
    const doc = await ask("/api/show",
      { value: view.value, format: view.formats.join(","), neighbours: true },
      view);
    return { rows: doc.values[0].rows };
  } catch (numberError) {
    if (!(numberError instanceof ApiError)) throw numberError;
    let doc;
    try {
      doc = await ask("/api/eval",
        { expr: view.value, format: view.formats.join(",") }, view);
    } catch (exprError) {
      if (!(exprError instanceof ApiError)) throw exprError;
      // Text that starts like a number was meant as one.
      throw /^[-+]?(\d|\.\d|inf|nan|qnan|snan)/i.test(view.value)
        ? numberError : exprError;
    }
    const first = doc.results[0];
    if (first.comparison !== null) {
      const raised = raisedFlags(first.flags);
      return { rows: [], note: `${view.value} is ${first.comparison}` +
               (raised.length ? `, raising ${raised.join(", ")}` : "") };
    }
    return { rows: await withNeighbours(doc.results.map((r) => r.row), view),
             note: "folded with every step rounded to each format" };
  }
}

// ROWS with the neighbours of their values, which the documents of eval
// leave out, from show.
async function withNeighbours(rows, view) {
  return Promise.all(rows.map(async (row) => {
    if (row.neighbours) return row;
    const doc = await ask("/api/show",
      { value: exactText(row), format: row.format, neighbours: true }, view);
    const again = doc.values[0].rows[0];
    return again.image === row.image
      ? { ...row, neighbours: again.neighbours } : row;
  }));
}

// ROWS with every digit of their finite values (row.exact; for decimal
// formats the cohort shows), decoded from their images.
async function withExactDigits(rows, view) {
  if (view.digits === "exact") return;
  await Promise.all(rows.map(async (row) => {
    if (row.class === "nan" || row.class === "infinity") return;
    const doc = await ask("/api/decode",
      { format: row.format, image: row.image }, { ...view, digits: "exact" });
    row.exact = doc.row.decimal;
  }));
}

// The text that reads back as exactly the value of ROW.
function exactText(row) {
  return row.hexadecimal !== "N/A" ? row.hexadecimal : row.decimal;
}

// The image VIEW.value decoded in formats[0], then that value in all the
// formats, which gives the neighbours of the first too.
async function imageRows(view) {
  const first = view.formats[0];
  const decode = (digits) => ask("/api/decode",
    { format: first, image: view.value }, { ...view, digits });
  const decoded = (await decode(view.digits)).row;
  // Decimal formats read back exactly only from all their digits.
  const exact = view.digits && decoded.hexadecimal === "N/A"
    ? (await decode("")).row : decoded;
  const doc = await ask("/api/show",
    { value: exactText(exact), format: view.formats.join(","),
      neighbours: true }, view);
  const [again, ...others] = doc.values[0].rows;
  // An image the format writes otherwise (a non-canonical encoding, a NaN
  // payload it does not keep) has neighbours of its own: none are shown.
  if (again.image === decoded.image) decoded.neighbours = again.neighbours;
  return { rows: [decoded, ...others],
           note: `the image ${view.value} of ${first}, and its value in ` +
                 "the other formats" };
}

// ---------------------------------------------------------------------------
// Drawing.

function element(tag, attrs = {}, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) {
    if (k === "class") e.className = v;
    else if (k.startsWith("on")) e.addEventListener(k.slice(2), v);
    else e.setAttribute(k, v);
  }
  for (const c of children)
    e.append(typeof c === "string" ? document.createTextNode(c) : c);
  return e;
}

function fieldClass(name) {
  return "field f-" + name.toLowerCase().replace(/[^a-z]+/g, "-");
}

// ROW's image with bit I flipped, as hexadecimal digits at its width.
function flippedImage(row, i) {
  const flipped = BigInt("0x" + row.image) ^ (1n << BigInt(i));
  return flipped.toString(16).padStart(row.image.length, "0");
}

// The bit cells, grouped by field; one tab stop for the group, the arrow
// keys move between cells (most significant first), Space or Enter flips.
function bitCells(row, view) {
  const group = element("div", { class: "bits", role: "group",
    "aria-label": `bits of ${row.format}, most significant first` });
  const cells = [];
  for (const field of row.fields) {
    const box = element("div", { class: fieldClass(field.name),
                                 "data-field": field.name });
    const cellRow = element("div", { class: "field-cells" });
    [...field.bits].forEach((b, k) => {
      const i = field.hi - k;
      const cell = element("button", {
        type: "button", class: "bit", "data-bit": i,
        "aria-pressed": b === "1" ? "true" : "false",
        "aria-label": `bit ${i}, ${field.name}, ${b}`, tabindex: "-1",
        title: `bit ${i} (${field.name})`,
        onclick: () => flipBit(row, i, view),
      }, b);
      cells.push(cell);
      cellRow.append(cell);
    });
    box.append(cellRow, element("span", { class: "field-name" }, field.name,
      element("span", { class: "field-value" }, " " + field.value)));
    group.append(box);
  }
  if (cells.length) cells[0].tabIndex = 0;
  group.addEventListener("keydown", (event) => {
    const at = cells.indexOf(document.activeElement);
    if (at < 0) return;
    const step = { ArrowLeft: -1, ArrowUp: -1, ArrowRight: 1, ArrowDown: 1,
                   Home: -at, End: cells.length - 1 - at }[event.key];
    if (step === undefined) return;
    event.preventDefault();
    const next = cells[Math.min(cells.length - 1, Math.max(0, at + step))];
    cells[at].tabIndex = -1;
    next.tabIndex = 0;
    next.focus();
  });
  return group;
}

function flipBit(row, i, view) {
  const formats = [row.format, ...view.formats.filter((f) => f !== row.format)];
  go({ ...view, value: flippedImage(row, i), read: "image", formats },
     { format: row.format, bit: i });
}

// TEXT, cut to a readable length with a button that shows all of it.
function longText(text, label, term) {
  const dd = element("dd", { class: "mono", "data-full": text,
                             "data-term": term });
  if (text.length <= CUT_LENGTH) {
    dd.textContent = text;
    return dd;
  }
  const shown = element("span", {}, text.slice(0, CUT_LENGTH) + "…");
  const more = element("button", {
    type: "button", class: "more", "aria-expanded": "false",
    "aria-label": `show all ${text.length} characters of the ${label}`,
  }, `all ${text.length}`);
  more.addEventListener("click", () => {
    const open = more.getAttribute("aria-expanded") === "true";
    shown.textContent = open ? text.slice(0, CUT_LENGTH) + "…" : text;
    more.setAttribute("aria-expanded", open ? "false" : "true");
    more.textContent = open ? `all ${text.length}` : "less";
  });
  dd.append(shown, more);
  return dd;
}

function neighbourButton(row, view, which, label) {
  const n = row.neighbours && row.neighbours[which];
  const button = element("button", {
    type: "button", class: "step", "data-step": which,
    "aria-label": `${label} value of ${row.format}` +
                  (n ? `: ${n.decimal}` : " (not known)"),
  }, which === "previous" ? "◀ previous" : "next ▶");
  if (!n) button.disabled = true;
  else button.addEventListener("click", () => go({ ...view, value: n.image,
    read: "image",
    formats: [row.format, ...view.formats.filter((f) => f !== row.format)] }));
  return button;
}

// The facts of ROW beyond its bits, as [term, text] pairs; absent ones are
// left out.
function extraFacts(row) {
  const facts = [];
  if (row.exponent && row.exponent.unbiased !== null)
    facts.push(["exponent", `${row.exponent.unbiased} (stored ${row.exponent.biased})`]);
  const finite = row.class !== "nan" && row.class !== "infinity";
  if (row.significand && finite)
    facts.push(["significand", `0x${row.significand.digits}` +
      (row.significand.leading_bit_explicit ? ", integer bit stored" : "")]);
  if (row.nan)
    facts.push(["NaN", `${row.nan.quiet ? "quiet" : "signalling"}, payload 0x${row.nan.payload}`]);
  if (row.neighbours && row.neighbours.ulp && finite)
    facts.push(["ulp", row.neighbours.ulp.decimal]);
  if (row.encoding) facts.push(["encoding", row.encoding.toUpperCase()]);
  return facts;
}

// The names of the flags that SET (a document's flags object) raises, as
// the page writes them.
function raisedFlags(set) {
  return FLAGS.filter(([name]) => set && set[name])
    .map(([name]) => name.replace(/_/g, " "));
}

// The five flags, those that SET raises lit; each explains itself on hover.
function flagList(set) {
  return element("ul", { class: "flags", "aria-label": "IEEE flags" },
    ...FLAGS.map(([name, meaning]) => {
      const raised = Boolean(set && set[name]);
      return element("li", {
        class: "flag" + (raised ? " raised flag-" + name : ""),
        "data-flag": name, title: (raised ? "raised: " : "not raised: ") +
          meaning,
      }, name.replace(/_/g, " "),
      element("span", { class: "visually-hidden" },
              raised ? " (raised)" : " (not raised)"));
    }));
}

function card(row, view) {
  const facts = element("dl", { class: "facts" },
    element("dt", {}, "decimal"),
    longText(row.decimal, "decimal digits", "decimal"));
  if (row.exact)
    facts.append(element("dt", {}, "exact"),
                 longText(row.exact, "exact decimal digits", "exact"));
  facts.append(
    element("dt", {}, "flags"),
    element("dd", { class: "flags-box" }, flagList(row.flags)),
    element("dt", {}, "hexadecimal"),
    longText(row.hexadecimal, "hexadecimal", "hexadecimal"),
    element("dt", {}, "image"),
    element("dd", { class: "mono image" }, "0x" + row.image),
    element("dt", {}, "words"),
    element("dd", { class: "mono words" }, row.words.join(" ")));
  for (const [term, text] of extraFacts(row))
    facts.append(element("dt", {}, term), element("dd", { class: "mono" }, text));
  return element("article", { class: "row", "data-format": row.format,
                              "aria-label": row.format },
    element("h2", {}, row.format,
            element("span", { class: "badge" }, row.class),
            element("span", { class: "badge " + row.status,
                              title: "how reading the value went" },
                    row.status)),
    bitCells(row, view), facts,
    element("div", { class: "steps" },
            neighbourButton(row, view, "previous", "previous"),
            neighbourButton(row, view, "next", "next")));
}

function setMessage(text, isError) {
  $("message").textContent = text;
  $("message").className = isError ? "error" : "";
}

async function render(view, focus) {
  const results = $("results");
  results.setAttribute("aria-busy", "true");
  try {
    if (!view.value) {
      results.replaceChildren();
      setMessage("Type a value and press Enter.");
      return;
    }
    if (!view.formats.length) {
      setMessage("Choose at least one format.", true);
      return;
    }
    const { rows, note } = view.read === "image"
      ? await imageRows(view) : await valueRows(view);
    await withExactDigits(rows, view);
    results.replaceChildren(...rows.map((row) => card(row, view)));
    const direction = view.rounding
      ? ` (rounded ${ROUNDINGS[view.rounding]})` : "";
    setMessage((note ? `${view.value}: ${note}` : view.value) + direction,
               false);
    if (focus) {
      const cell = results.querySelector(
        `[data-format="${focus.format}"] .bit[data-bit="${focus.bit}"]`);
      if (cell) {
        cell.closest(".bits").querySelector("[tabindex='0']").tabIndex = -1;
        cell.tabIndex = 0;
        cell.focus();
      }
    }
  } catch (error) {
    results.replaceChildren();
    setMessage(error.message, true);
  } finally {
    // Counts finished renderings, so that a test can wait for the next.
    results.removeAttribute("aria-busy");
    document.body.dataset.rendered = String(
      Number(document.body.dataset.rendered || 0) + 1);
  }
}

// ---------------------------------------------------------------------------
// Start.

function buildForm() {
  const list = $("format-list");
  for (const f of knownFormats) {
    const id = "format-" + f;
    // Long names may wrap after an underscore.
    const name = element("span", {});
    f.split("_").forEach((part, i) => {
      if (i) name.append("_", element("wbr"));
      name.append(part);
    });
    list.append(element("label", { for: id },
      element("input", { type: "checkbox", id, value: f }), name));
  }
  for (let d = 1; d <= 48; d++)
    $("digits").append(element("option", { value: String(d) }, String(d)));
  const pick = (names) => {
    for (const box of document.querySelectorAll("#format-list input"))
      box.checked = names.includes(box.value);
    showChosenFormats();
  };
  list.addEventListener("change", showChosenFormats);
  $("formats-common").addEventListener("click", () => pick(COMMON_FORMATS));
  $("formats-all").addEventListener("click", () => pick(knownFormats));
  $("query").addEventListener("submit", (event) => {
    event.preventDefault();
    go(viewFromForm());
  });
}

async function start() {
  try {
    const doc = await api("/api/formats", {});
    knownFormats = doc.formats.map((f) => f.name);
  } catch (error) {
    setMessage("The server did not list its formats: " + error.message, true);
    return;
  }
  buildForm();
  const view = viewFromAddress();
  showViewInForm(view);
  addEventListener("popstate", () => {
    const v = viewFromAddress();
    showViewInForm(v);
    render(v);
  });
  await render(view);
}

start();
