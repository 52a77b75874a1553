// The float explorer: reads the view from the address, asks the server's
// JSON API (the tool's documents, docs/tool.md) and draws one card per
// format with its bit fields, texts and neighbours.
"use strict";

// The page opens on this example when the address names no value.
const EXAMPLE_VALUE = "0.1";
// Shown when the address names no formats, and the "Default" button.
const DEFAULT_FORMATS = ["ieee_double", "bfloat16", "float8_e4m3fn"];
// The "Common" button.
const COMMON_FORMATS = ["ieee_half", "ieee_single", "ieee_double",
  "ieee_extended_intel_128", "ieee_quad", "bfloat16", "float8_e4m3fn",
  "float8_e5m2", "decimal_double"];
// The groups of the format picker, in the order shown; a format goes to the
// first group whose test it passes (new formats land in one by their
// radix and name).
const FORMAT_GROUPS = [
  ["ieee", "IEEE 754", (f) => f.radix === 2 && /^ieee_/.test(f.name)],
  ["ml", "ML and accelerator",
   (f) => /^(bfloat|tf\d|float\d|fp\d|mx|p3109)/.test(f.name)],
  ["decimal", "Decimal", (f) => f.radix === 10],
  ["internal", "Internal", (f) => f.name === "real_internal"],
  ["legacy", "Legacy and platform", () => true],
];
// The order the groups are drawn in.
const GROUP_ORDER = ["ieee", "ml", "legacy", "decimal", "internal"];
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
// The formats document's entries by name, once /api/formats has answered.
let knownFormats = [];
const formatInfo = new Map();
// The view the form shows: the format list, built once the formats are
// known, is checked from it.
let shownView = null;

// ---------------------------------------------------------------------------
// The view and the address.

// The view: what the address holds.  read is "value" or "image"; an image is
// read in formats[0].
function viewFromAddress() {
  const q = new URLSearchParams(location.search);
  const named = (q.get("formats") || "").split(",").filter(Boolean);
  const formats = knownFormats.length
    ? named.filter((f) => knownFormats.includes(f)) : named;
  return {
    value: q.has("value") ? q.get("value") : EXAMPLE_VALUE,
    read: q.get("read") === "image" ? "image" : "value",
    formats: formats.length ? formats : DEFAULT_FORMATS,
    digits: /^(\d+|exact)$/.test(q.get("digits") || "") ? q.get("digits") : "",
    exactForm: q.get("exact") === "scientific" ? "scientific" : "",
    encoding: q.get("encoding") === "dpd" ? "dpd" : "",
    wordOrder: q.get("word_order") === "on" ? "on" : "",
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
  if (view.exactForm) q.set("exact", view.exactForm);
  if (view.encoding) q.set("encoding", view.encoding);
  if (view.wordOrder) q.set("word_order", view.wordOrder);
  if (view.rounding) q.set("rounding", view.rounding);
  return "?" + q.toString();
}

// The view the form holds; until the format list is built, the formats of
// the view shown.
function viewFromForm() {
  const boxes = document.querySelectorAll("#format-list input");
  // The catalogue's order, whatever group a format is listed in.
  const formats = boxes.length
    ? knownFormats.filter((f) => [...boxes].some(
        (box) => box.checked && box.value === f))
    : shownView.formats;
  return {
    value: $("input").value.trim(),
    read: $("read").value,
    formats,
    digits: $("digits").value,
    exactForm: $("exact-form").value,
    encoding: $("encoding").value,
    wordOrder: $("word-order").value,
    rounding: $("rounding").value,
  };
}

function showViewInForm(view) {
  shownView = view;
  $("input").value = view.value;
  $("read").value = view.read;
  $("digits").value = view.digits;
  $("exact-form").value = view.exactForm;
  $("encoding").value = view.encoding;
  $("word-order").value = view.wordOrder;
  $("rounding").value = view.rounding;
  checkFormats(view.formats);
  showChosenOptions();
}

function checkFormats(names) {
  for (const box of document.querySelectorAll("#format-list input"))
    box.checked = names.includes(box.value);
  showChosenFormats();
}

// The summary of the (folded) format list names the chosen ones.
function showChosenFormats() {
  const boxes = [...document.querySelectorAll("#format-list input")];
  const chosen = boxes.length
    ? boxes.filter((box) => box.checked).map((box) => box.value)
    : shownView ? shownView.formats : [];
  $("formats-chosen").textContent = boxes.length &&
    chosen.length === boxes.length
    ? `all ${chosen.length}` : chosen.join(", ") || "none";
}

// The summary of the folded options names those that are not the default.
function showChosenOptions() {
  const chosen = [];
  for (const id of ["read", "rounding", "digits", "exact-form", "encoding",
                    "word-order"]) {
    const select = $(id);
    if (select.value && select.value !== "value")
      chosen.push(select.selectedOptions[0].textContent);
  }
  $("more-chosen").textContent = chosen.length ? ": " + chosen.join(", ") : "";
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
  // The page's default is the other one than the tool's: memory order on
  // x86-64, least significant word first.
  params.word_order = view.wordOrder || "off";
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
    return { rows: doc.values[0].rows, input: exactOfText(view.value) };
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
  decoded.isInput = true;
  return { rows: [decoded, ...others], inputRow: decoded,
           note: `the image ${view.value} of ${first}, and its value in ` +
                 "the other formats" };
}

// ---------------------------------------------------------------------------
// Exact values, for the error of a conversion (the value stored minus the
// value read).  Every value here is a binary or decimal fraction, kept as
// {n, twos, fives}: n x 2^twos x 5^fives with a BigInt n, so that sums and
// texts are exact and need no greatest common divisors.

// Exponents beyond this make numbers too large to work with exactly: the
// page then shows no error rather than stall.
const EXACT_EXPONENT_LIMIT = 40000;

// The exact value of TEXT, a decimal or hexadecimal number as the documents
// write them ("0.1", "-2.5e-3", "0x1.8p3", "0x0.ccccp-3"); null for other
// text (infinities, NaNs, expressions) and for huge exponents.
function exactOfText(text) {
  const t = String(text).trim();
  let m = /^([-+]?)0x([0-9a-f]*)(?:\.([0-9a-f]*))?(?:p([-+]?\d+))?$/i.exec(t);
  if (m && (m[2] || m[3])) {
    const [, sign, whole, frac = "", exp = "0"] = m;
    const twos = Number(exp) - 4 * frac.length;
    if (Math.abs(twos) > 4 * EXACT_EXPONENT_LIMIT) return null;
    const n = BigInt("0x" + (whole + frac || "0"));
    return { n: sign === "-" ? -n : n, twos, fives: 0 };
  }
  m = /^([-+]?)(\d*)(?:\.(\d*))?(?:e([-+]?\d+))?$/i.exec(t);
  if (m && (m[2] || m[3])) {
    const [, sign, whole, frac = "", exp = "0"] = m;
    const e = Number(exp) - frac.length;
    if (Math.abs(e) > EXACT_EXPONENT_LIMIT) return null;
    const n = BigInt((whole + frac) || "0");
    return { n: sign === "-" ? -n : n, twos: e, fives: e };
  }
  return null;
}

// X's n scaled to the powers TWOS and FIVES, at most X's own.
const scaledTo = (x, twos, fives) =>
  x.n * 2n ** BigInt(x.twos - twos) * 5n ** BigInt(x.fives - fives);

function minus(a, b) {
  const twos = Math.min(a.twos, b.twos), fives = Math.min(a.fives, b.fives);
  return { n: scaledTo(a, twos, fives) - scaledTo(b, twos, fives), twos, fives };
}

// A / B as a fraction {n, d} of BigInts, d > 0 (B nonzero).
function divided(a, b) {
  const twos = a.twos - b.twos, fives = a.fives - b.fives;
  let n = a.n * 2n ** BigInt(Math.max(twos, 0)) * 5n ** BigInt(Math.max(fives, 0));
  let d = b.n * 2n ** BigInt(Math.max(-twos, 0)) * 5n ** BigInt(Math.max(-fives, 0));
  if (d < 0n) [n, d] = [-n, -d];
  return { n, d };
}

// Every digit of X in scientific form with its sign
// ("+5.5511151231257827e-18"), or "0".
function exactDecimal(x) {
  if (x.n === 0n) return "0";
  const tens = Math.min(x.twos, x.fives);
  const n = scaledTo(x, tens, tens);
  const sign = n < 0n ? "-" : "+";
  let digits = (n < 0n ? -n : n).toString();
  const exponent = digits.length - 1 + tens;
  digits = digits.replace(/0+$/, "");
  return `${sign}${digits[0]}${digits.length > 1 ? "." + digits.slice(1) : ""}` +
         `e${exponent < 0 ? "-" : "+"}${Math.abs(exponent)}`;
}

// X to SIGNIFICANT digits, rounded to nearest, with its sign; "≈" marks a
// rounded text ("+0.4", "≈-0.333333").
function approximateDecimal(x, significant = 6) {
  if (x.n === 0n) return "0";
  const sign = x.n < 0n ? "-" : "+";
  const n = x.n < 0n ? -x.n : x.n;
  // The exponent of the leading digit: 10^e <= n/d < 10^(e+1).
  let e = n.toString().length - x.d.toString().length;
  const at = (k) => k >= 0 ? n >= x.d * 10n ** BigInt(k)
                           : n * 10n ** BigInt(-k) >= x.d;
  if (!at(e)) e--;
  const shift = significant - 1 - e;  // digits after the point, scaled
  const num = shift >= 0 ? n * 10n ** BigInt(shift) : n;
  const den = shift >= 0 ? x.d : x.d * 10n ** BigInt(-shift);
  let q = num / den;
  const r = num % den;
  if (2n * r >= den) q++;
  let digits = q.toString();
  let point = digits.length - shift;  // digits before the point
  const exact = r === 0n;
  const trimmed = (s) => s.includes(".") ? s.replace(/\.?0+$/, "") : s;
  let text = point <= 0 ? "0." + "0".repeat(-point) + digits
    : point >= digits.length ? digits + "0".repeat(point - digits.length)
    : digits.slice(0, point) + "." + digits.slice(point);
  if (e < -6 || e > 20) {
    text = trimmed(digits[0] + "." + digits.slice(1)) +
           `e${point - 1 < 0 ? "-" : "+"}${Math.abs(point - 1)}`;
  }
  return (exact ? "" : "≈") + sign + trimmed(text);
}

// The exact value ROW holds: from its hexadecimal text, or for decimal
// formats from every digit; null for infinities and NaNs.
function storedExact(row, view) {
  if (row.class === "nan" || row.class === "infinity") return null;
  if (row.hexadecimal !== "N/A") return exactOfText(row.hexadecimal);
  const digits = row.exact || (view.digits === "exact" ? row.decimal : "");
  return digits.includes("...") ? null : exactOfText(digits);
}

// The error of storing INPUT in ROW: {absolute, ulps} as texts, or null
// when it has none to show (NaNs, expressions, numbers too large).
function conversionError(row, input, view) {
  if (!input || row.isInput || row.class === "nan") return null;
  if (row.class === "infinity")
    return { absolute: "infinite", ulps: "", note: "the value overflowed" };
  const stored = storedExact(row, view);
  if (!stored) return null;
  const error = minus(stored, input);
  const absolute = exactDecimal(error);
  const ulp = row.neighbours && row.neighbours.ulp;
  const ulpValue = ulp && exactOfText(ulp.hexadecimal !== "N/A"
    ? ulp.hexadecimal : ulp.exact || ulp.decimal);
  const exactUlps = ulpValue && ulpValue.n !== 0n
    ? divided(error, ulpValue) : null;
  return { absolute, ulps: exactUlps ? approximateDecimal(exactUlps) : "",
           exactUlps };
}

// Exact digits in scientific form ("1.25e-1", "1.250e+3", "1.2...e-5") in
// positional form ("0.125"), unless that would need digits the text does
// not have, hide a decimal value's cohort or be very long.
function positionalDigits(text, isDecimal) {
  const m = /^(-?)(\d)(?:\.(\d+))?(\.\.\.)?e([-+]\d+)$/.exec(text);
  if (!m) return text;
  const [, sign, lead, rest = "", cut = "", exp] = m;
  const digits = lead + rest;
  const point = Number(exp) + 1;  // digits before the point
  if (Math.abs(point) > 2000) return text;
  if (point <= 0) return sign + "0." + "0".repeat(-point) + digits + cut;
  if (point >= digits.length) {
    if (cut || (isDecimal && point > digits.length)) return text;
    return sign + digits + "0".repeat(point - digits.length);
  }
  return sign + digits.slice(0, point) + "." + digits.slice(point) + cut;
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
        title: bitTitle(row, field, i),
        onclick: () => flipBit(row, i, view),
      }, b);
      cells.push(cell);
      cellRow.append(cell);
    });
    box.append(cellRow, element("span", { class: "field-name" }, field.name,
      element("span", { class: "field-value" }, " " + field.value),
      element("span", { class: "field-span" }, field.hi === field.lo
        ? ` bit ${field.hi}` : ` bits ${field.hi}–${field.lo}`)));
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

// The power of two that bit I of FIELD adds to the magnitude of ROW's
// value, where the fields say it: the fraction and integer bit of a binary
// value with one fraction field (d.ddd x 2^e, e the unbiased exponent, the
// smallest normal one for subnormals), or the significand of the internal
// record; null elsewhere.
function valueWeight(row, field, i) {
  if (row.encoding || (row.class !== "normal" && row.class !== "subnormal"))
    return null;
  const e = row.exponent ? row.exponent.unbiased : null;
  if (e === null || e === undefined) return null;
  const named = (name) => row.fields.filter((f) => f.name === name);
  if (field.name === "significand" && named("significand").length === 1)
    return e - (field.hi - i);
  if (named("fraction").length !== 1) return null;
  if (field.name === "integer bit") return e;
  if (field.name === "fraction") return e - (field.hi - i + 1);
  return null;
}

// What the hover of bit I of FIELD says: its position, its weight in the
// field and, where it has one, in the value.
function bitTitle(row, field, i) {
  let text = `bit ${i} · ${field.name}`;
  if (field.name === "sign" || field.name === "low sign")
    return text + " · set: negative";
  // A field is one binary number unless it is split (VAX fractions), a
  // code (the combination field, DPD's declets) or padding.
  const binary = field.hi > field.lo &&
    row.fields.filter((f) => f.name === field.name).length === 1 &&
    !/^(combination|coefficient continuation|unused)$/.test(field.name);
  if (binary) text += ` · weight 2^${i - field.lo} in the field`;
  const w = valueWeight(row, field, i);
  if (w !== null) text += ` · worth 2^${w} in the value`;
  return text;
}

function flipBit(row, i, view) {
  const formats = [row.format, ...view.formats.filter((f) => f !== row.format)];
  go({ ...view, value: flippedImage(row, i), read: "image", formats },
     { format: row.format, bit: i });
}

// TEXT, cut to a readable length with a button that shows all of it.
// The start of TEXT that a cut shows: a long run of zeros after the point
// (a tiny value in positional form) is counted rather than shown, so that
// the first digits show.
function cutText(text) {
  const zeros = /^(-?0\.)(0{24,})/.exec(text);
  if (!zeros) return text.slice(0, CUT_LENGTH) + "…";
  const head = `${zeros[1]}(${zeros[2].length} zeros)`;
  return head + text.slice(zeros[0].length,
                           zeros[0].length + CUT_LENGTH - head.length) + "…";
}

function longText(text, label, term) {
  const dd = element("dd", { class: "mono", "data-full": text,
                             "data-term": term });
  if (text.length <= CUT_LENGTH) {
    dd.textContent = text;
    return dd;
  }
  const shown = element("span", {}, cutText(text));
  const more = element("button", {
    type: "button", class: "more", "aria-expanded": "false",
    "aria-label": `show all ${text.length} characters of the ${label}`,
  }, `all ${text.length}`);
  more.addEventListener("click", () => {
    const open = more.getAttribute("aria-expanded") === "true";
    shown.textContent = open ? cutText(text) : text;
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
                  (n ? `: ${n.exact || n.decimal}` : " (not known)"),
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
    facts.push(["ulp", row.neighbours.ulp.exact || row.neighbours.ulp.decimal]);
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

// The limits of ROW's format, from the formats document: its exact texts
// where they are short, else the shortest.
function limitsBox(row) {
  const info = formatInfo.get(row.format);
  if (!info) return null;
  const text = (n) => n ? n.exact || n.decimal : "none";
  const widths = row.fields.map((f) => `${f.name} ${f.hi - f.lo + 1}`);
  const facts = [["bits", `${info.image_bits}: ${widths.join(", ")}`],
                 ["precision", `${info.precision} digits of radix ${info.radix}`]];
  if (row.exponent && row.exponent.unbiased !== null && row.class === "normal")
    facts.push(["exponent bias", String(row.exponent.biased - row.exponent.unbiased)]);
  facts.push(["exponents", `${info.emin} to ${info.emax}`],
             ["largest finite", text(info.largest_finite)],
             ["smallest normal", text(info.smallest_normal)],
             ["smallest subnormal", text(info.smallest_subnormal)],
             ["epsilon", text(info.epsilon)]);
  const dl = element("dl", { class: "facts" });
  for (const [term, value] of facts)
    dl.append(element("dt", {}, term),
              element("dd", { class: "mono", "data-limit": term }, value));
  return element("details", { class: "limits" },
    element("summary", {}, `${row.format}: limits and layout`), dl);
}

// The error of the conversion as a definition list entry.
function errorFacts(row, input, view) {
  const error = conversionError(row, input, view);
  if (!error) return [];
  const dd = error.note
    ? element("dd", { class: "mono error-value", "data-term": "error",
                      "data-full": error.absolute }, error.note)
    : longText((error.ulps ? `${error.ulps} ulp = ` : "") + error.absolute,
               "conversion error", "error");
  dd.classList.add("error-value");
  dd.dataset.absolute = error.absolute;
  dd.dataset.ulps = error.ulps;
  if (error.exactUlps)
    dd.dataset.ulpsExact = `${error.exactUlps.n}/${error.exactUlps.d}`;
  return [element("dt", { title: "the value stored minus the value read, " +
                                 "exactly and in units in the last place" },
                  "error"), dd];
}

function card(row, view, input) {
  const facts = element("dl", { class: "facts" },
    element("dt", {}, "decimal"),
    longText(row.decimal, "decimal digits", "decimal"));
  if (row.exact) {
    const shown = view.exactForm === "scientific" ? row.exact
      : positionalDigits(row.exact, Boolean(row.encoding));
    const dd = longText(shown, "exact decimal digits", "exact");
    dd.dataset.digits = row.exact;
    facts.append(element("dt", {}, "exact"), dd);
  }
  facts.append(...errorFacts(row, input, view));
  facts.append(
    element("dt", {}, "flags"),
    element("dd", { class: "flags-box" }, flagList(row.flags)),
    element("dt", { title: "as C's printf %a writes it" }, "C hex"),
    longText(row.c_hexadecimal, "C hexadecimal", "c_hexadecimal"),
    element("dt", {}, "hexadecimal"),
    longText(row.hexadecimal, "hexadecimal", "hexadecimal"),
    element("dt", {}, "image"),
    element("dd", { class: "mono image" }, "0x" + row.image),
    element("dt", { title: view.wordOrder === "on"
      ? "32-bit words, most significant first"
      : "32-bit words in the order of x86-64 memory: least significant " +
        "first (VAX: the sign word first)" }, "words"),
    element("dd", { class: "mono words" }, row.words.join(" ")));
  for (const [term, text] of extraFacts(row))
    facts.append(element("dt", {}, term), element("dd", { class: "mono" }, text));
  const limits = limitsBox(row);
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
            neighbourButton(row, view, "next", "next")),
    ...(limits ? [limits] : []));
}

function setMessage(text, isError) {
  $("message").textContent = text;
  $("message").className = isError ? "error" : "";
}

// Counts renderings begun: only the latest draws, so that an answer that
// comes late never replaces a later view.
let renderSerial = 0;

async function render(view, focus) {
  const serial = ++renderSerial;
  const current = () => serial === renderSerial;
  const results = $("results");
  results.setAttribute("aria-busy", "true");
  try {
    await formatsReady;
    if (!current()) return;
    if (knownFormats.length)
      view = { ...view, formats: view.formats.filter(
        (f) => knownFormats.includes(f)) };
    if (!view.value) {
      results.replaceChildren();
      setMessage("Type a value and press Enter.");
      return;
    }
    if (!view.formats.length) {
      setMessage("Choose at least one format.", true);
      return;
    }
    const { rows, note, input, inputRow } = view.read === "image"
      ? await imageRows(view) : await valueRows(view);
    await withExactDigits(rows, view);
    if (!current()) return;
    // An image's value, read exactly, is what the other formats convert.
    const read = inputRow ? storedExact(inputRow, view) : input;
    results.replaceChildren(...rows.map((row) => card(row, view, read)));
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
    if (!current()) return;
    results.replaceChildren();
    setMessage(error.message, true);
  } finally {
    // Counts finished renderings of the latest view, so that a test can
    // wait for the next.
    if (current()) {
      results.removeAttribute("aria-busy");
      document.body.dataset.rendered = String(
        Number(document.body.dataset.rendered || 0) + 1);
    }
  }
}

// ---------------------------------------------------------------------------
// Start.

// The format list, grouped; the boxes are checked from the view shown.
function buildFormatList() {
  const list = $("format-list");
  const groups = new Map(GROUP_ORDER.map((g) => [g, []]));
  for (const f of formatInfo.values()) {
    const [key] = FORMAT_GROUPS.find(([, , test]) => test(f));
    groups.get(key).push(f.name);
  }
  for (const [key, label] of FORMAT_GROUPS.map(([k, l]) => [k, l])
    .sort((a, b) => GROUP_ORDER.indexOf(a[0]) - GROUP_ORDER.indexOf(b[0]))) {
    const names = groups.get(key);
    if (!names.length) continue;
    const group = element("fieldset", { class: "format-group",
                                        "data-group": key },
                          element("legend", {}, label));
    for (const f of names) {
      const id = "format-" + f;
      // Long names may wrap after an underscore.
      const name = element("span", {});
      f.split("_").forEach((part, i) => {
        if (i) name.append("_", element("wbr"));
        name.append(part);
      });
      // The first other name a format goes by (x87, bf16), where it has
      // one the name does not already say.
      const aliases = formatInfo.get(f).aliases || [];
      const alias = aliases.find((a) => !f.includes(a));
      group.append(element("label", { for: id, title: aliases.length
        ? "also " + aliases.join(", ") : f },
        element("input", { type: "checkbox", id, value: f }), name,
        ...(alias ? [element("small", { class: "alias" }, alias)] : [])));
    }
    list.append(group);
  }
  checkFormats(shownView.formats);
}

// The controls answer at once, before the formats are known: a value typed
// and sent meanwhile is shown as soon as they are.
function attachControls() {
  for (let d = 1; d <= 48; d++)
    $("digits").append(element("option", { value: String(d) }, String(d)));
  const pick = (names) => checkFormats(names);
  $("format-list").addEventListener("change", showChosenFormats);
  $("more").addEventListener("change", showChosenOptions);
  $("formats-default").addEventListener("click", () => pick(DEFAULT_FORMATS));
  $("formats-common").addEventListener("click", () => pick(COMMON_FORMATS));
  $("formats-all").addEventListener("click", () => pick(knownFormats));
  $("formats-none").addEventListener("click", () => pick([]));
  $("query").addEventListener("submit", (event) => {
    event.preventDefault();
    go(viewFromForm());
  });
  addEventListener("popstate", () => {
    const v = viewFromAddress();
    showViewInForm(v);
    render(v);
  });
}

async function loadFormats() {
  try {
    const doc = await api("/api/formats", {});
    for (const f of doc.formats) formatInfo.set(f.name, f);
    knownFormats = doc.formats.map((f) => f.name);
    buildFormatList();
  } catch (error) {
    setMessage("The server did not list its formats: " + error.message, true);
  }
}

attachControls();
const firstView = viewFromAddress();
// Text typed before the page's script ran is the user's, not the example.
const typedEarly = $("input").value.trim();
showViewInForm(typedEarly && typedEarly !== firstView.value
  ? { ...firstView, value: typedEarly } : firstView);
const formatsReady = loadFormats();
render(shownView);
