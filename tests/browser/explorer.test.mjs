// The float explorer in a real browser: the system chromium, headless,
// driven by playwright-core against `real serve` on a free loopback port.
// What the page draws is checked against the tool's own --json documents,
// produced by the command line for the same input.
//
// REAL_TOOL: the real binary (default build/default/tools/real);
// EXPLORER_SCREENSHOT: where the desktop screenshot goes (default
// build/explorer.png; the 360-pixel one goes to build/explorer-360.png);
// EXPLORER_SEED: the seed of the random values.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const tool = process.env.REAL_TOOL || path.join(root, "build/default/tools/real");
const screenshot = process.env.EXPLORER_SCREENSHOT ||
  path.join(root, "build/explorer.png");
const seed = Number(process.env.EXPLORER_SEED || 20261224);

let server, base, browser, userDataDir, formats;

// The path of PROGRAM on PATH.
function onPath(program) {
  for (const dir of (process.env.PATH || "").split(":")) {
    const candidate = path.join(dir, program);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {}
  }
  throw new Error(`${program} is not on PATH (scripts/install-deps.sh installs it)`);
}

function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(tool, ["serve", "--port", "0"],
                        { stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const m = out.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) resolve({ child, url: m[0] });
    });
    child.on("exit", (code) => reject(new Error(`real serve exited ${code}: ${out}`)));
  });
}

// The tool's document for ARGS, from the command line.
function toolDocument(args) {
  try {
    return JSON.parse(execFileSync(tool, [args[0], "--json", ...args.slice(1)],
                                   { stdio: ["ignore", "pipe", "pipe"] }).toString());
  } catch (error) {
    throw new Error(`real ${args.join(" ")}: ${error.stderr || error.message}`);
  }
}

function toolRows(value, formatNames, digits, rounding) {
  const args = ["show", "--format", formatNames.join(",")];
  if (digits) args.push("--digits", digits);
  if (rounding) args.push("--rounding", rounding);
  return toolDocument([...args, "--", value]).values[0].rows;
}

const decodedRow = (format, image) => toolDocument(["decode", format, image]).row;

async function newPage(width = 1200) {
  const page = await browser.newPage();
  await page.setViewportSize({ width, height: 900 });
  page.on("pageerror", (e) => { throw e; });
  return page;
}

const renderings = (page) => page.evaluate(
  () => Number(document.body.dataset.rendered || 0));

// Runs ACTION and waits until the page has finished one more rendering.
async function rendered(page, action) {
  const count = await renderings(page);
  await action();
  await page.waitForFunction((n) => Number(document.body.dataset.rendered || 0) > n, count);
}

async function open(page, query) {
  await page.goto(base + query);
  await page.waitForFunction(() => Number(document.body.dataset.rendered || 0) > 0);
}

// The flags of the documents, in the order the cards show them.
const FLAG_NAMES = ["invalid", "division_by_zero", "overflow", "underflow", "inexact"];

// What a card shows: its bits by field, its texts, its badges and the flags
// it shows raised.
function cards(page) {
  return page.$$eval("article.row", (articles) => articles.map((a) => ({
    format: a.dataset.format,
    bits: [...a.querySelectorAll(".field")].map((f) =>
      [...f.querySelectorAll(".bit")].map((b) => b.textContent).join("")).join(" "),
    fields: [...a.querySelectorAll(".field")].map((f) => f.dataset.field),
    decimal: a.querySelector('dd[data-term="decimal"]').dataset.full,
    hexadecimal: a.querySelector('dd[data-term="hexadecimal"]').dataset.full,
    image: a.querySelector("dd.image").textContent,
    words: a.querySelector("dd.words").textContent,
    badges: [...a.querySelectorAll(".badge")].map((b) => b.textContent),
    flags: [...a.querySelectorAll(".flag.raised")].map((f) => f.dataset.flag),
  })));
}

function assertCardsMatch(shown, rows, context) {
  assert.equal(shown.length, rows.length, context);
  rows.forEach((row, i) => {
    const where = `${context}, ${row.format}`;
    const card = shown[i];
    assert.equal(card.format, row.format, where);
    assert.equal(card.bits, row.bits, where);
    assert.deepEqual(card.fields, row.fields.map((f) => f.name), where);
    assert.equal(card.decimal, row.decimal, where);
    assert.equal(card.hexadecimal, row.hexadecimal, where);
    assert.equal(card.image, "0x" + row.image, where);
    assert.equal(card.words, row.words.join(" "), where);
    assert.deepEqual(card.badges, [row.class, row.status], where);
    assert.deepEqual(card.flags, FLAG_NAMES.filter((f) => row.flags[f]), where);
  });
}

before(async () => {
  ({ child: server, url: base } = await startServer());
  userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "real-explorer-"));
  browser = await chromium.launchPersistentContext(userDataDir, {
    executablePath: onPath("chromium"),
    headless: true,
    args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update",
           "--disable-sync"],
  });
  formats = (await (await fetch(base + "api/formats")).json()).formats.map((f) => f.name);
});

after(async () => {
  if (browser) await browser.close();
  if (userDataDir) fs.rmSync(userDataDir, { recursive: true, force: true });
  if (server && server.exitCode === null) {
    const exited = new Promise((resolve) => server.on("exit", resolve));
    server.kill("SIGINT");
    assert.equal(await exited, 0, "real serve stops cleanly on SIGINT");
  }
});

// Boundary values of every family: zeros, specials and payloads, the
// extremes of the binary and decimal formats, ties and halfway cases.
const BOUNDARY_VALUES = [
  "0", "-0", "1", "-1", "0.1", "-2.5e-3", "0.3", "1.5", "255", "65504",
  "65520", "6e-8", "5.96e-8", "1e-45", "1.4e-45", "0x1p-149", "0x1p-126",
  "3.4028235e38", "3.4028236e38", "1e39", "1.7976931348623157e308",
  "1.8e308", "2.2250738585072014e-308", "5e-324", "1e-320", "4e-324",
  "9007199254740993", "123456789", "1e15", "1e100", "1e-400", "1e4932",
  "1e-4950", "0x1p-16382", "0x1p16383", "1e6144", "1e-6176", "9.999999e96",
  "1e-101", "1e38", "1.7e38", "2.9e-39", "Inf", "-Inf", "NaN", "-NaN",
  "SNaN", "nan(0x12)", "snan(0x5)", "0x1.fffffffffffffp1023",
  "0x1.8p3", "3.141592653589793238462643383279",
];

// A small fixed-seed generator (mulberry32), so failures reproduce.
function random32(state) {
  return () => {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return (t ^ (t >>> 14)) >>> 0;
  };
}

// Random doubles as their exact hexadecimal text, across the whole range.
function randomValues(count) {
  const next = random32(seed);
  const values = [];
  for (let i = 0; i < count; i++) {
    const view = new DataView(new ArrayBuffer(8));
    view.setUint32(0, next());
    view.setUint32(4, next());
    const x = view.getFloat64(0);
    if (!Number.isFinite(x)) { i--; continue; }
    values.push(x.toString() === "0" ? "0" : x.toExponential(16));
  }
  return values;
}

test("typed values render the tool's bits and digits in every format", async () => {
  const page = await newPage();
  await open(page, "");
  await page.click("#formats-box summary");
  await page.click("#formats-all");
  assert.equal(await page.textContent("#formats-chosen"), `all ${formats.length}`);
  const values = [...BOUNDARY_VALUES, ...randomValues(12)];
  for (const value of values) {
    await page.fill("#input", value);
    await rendered(page, () => page.press("#input", "Enter"));
    const context = `value ${value} (seed ${seed})`;
    assert.equal(await page.$eval("#message", (m) => m.className), "", context);
    assertCardsMatch(await cards(page), toolRows(value, formats), context);
  }
  await page.close();
});

test("expressions fold in each chosen format", async () => {
  const page = await newPage();
  const chosen = ["ieee_single", "ieee_double", "vax_g", "decimal_double"];
  for (const expr of ["1/3", "0.1 + 0.2", "sqrt2 * 3", "powi(3, 40)"]) {
    await open(page, "?" + new URLSearchParams({ value: expr, formats: chosen.join(",") }));
    const doc = toolDocument(["eval", "--format", chosen.join(","), "--", expr]);
    assertCardsMatch(await cards(page), doc.results.map((r) => r.row), `expression ${expr}`);
  }
  await page.close();
});

test("the DPD encoding and the other word order are views of their own", async () => {
  const page = await newPage();
  const chosen = ["decimal_single", "decimal_double", "decimal_quad", "ieee_double", "vax_d"];
  for (const value of ["1e-95", "-9.999999e96", "123456789012345678", "nan(0x12)"]) {
    await open(page, "?" + new URLSearchParams({ value, formats: chosen.join(","),
                                                 encoding: "dpd", word_order: "off" }));
    const doc = toolDocument(["show", "--decimal-encoding", "dpd", "--word-order-option", "off",
                              "--format", chosen.join(","), "--", value]);
    assertCardsMatch(await cards(page), doc.values[0].rows, `DPD, word order off: ${value}`);
  }
  assert.equal(await page.inputValue("#encoding"), "dpd");
  assert.equal(await page.inputValue("#word-order"), "off");
  await page.close();
});

test("the rounding direction rounds what the page reads and shows its flags", async () => {
  const page = await newPage();
  const chosen = ["ieee_single", "ieee_double", "decimal_single"];
  await open(page, "?" + new URLSearchParams({ value: "0.1", formats: chosen.join(",") }));
  assert.equal(await page.inputValue("#rounding"), "");
  // 0.1 lies between two singles and two doubles; decimal32 holds it.
  const images = {};
  for (const rounding of ["up", "down"]) {
    await page.selectOption("#rounding", rounding);
    await rendered(page, () => page.click("#show"));
    assert.equal(new URL(page.url()).searchParams.get("rounding"), rounding);
    const shown = await cards(page);
    assertCardsMatch(shown, toolRows("0.1", chosen, "", rounding), `0.1 rounded ${rounding}`);
    assert.deepEqual(shown.map((c) => c.flags), [["inexact"], ["inexact"], []]);
    images[rounding] = shown.map((c) => c.image);
  }
  assert.deepEqual(images.up.slice(0, 2), ["0x3dcccccd", "0x3fb999999999999a"]);
  assert.deepEqual(images.down.slice(0, 2), ["0x3dcccccc", "0x3fb9999999999999"]);
  assert.equal(images.up[2], images.down[2]);
  // Every flag explains itself on hover, raised or not.
  const titles = await page.$$eval('[data-format="ieee_single"] .flag',
                                   (flags) => flags.map((f) => f.title));
  assert.equal(titles.length, 5);
  assert.match(titles[4], /^raised: inexact: the result was rounded/);
  assert.match(titles[2], /^not raised: overflow: /);
  assert.match(await page.textContent("#message"), /rounded downward/);

  // By keyboard: the control is a tab stop and the arrow keys choose.
  await page.focus("#rounding");
  await page.keyboard.press("ArrowUp");
  assert.equal(await page.inputValue("#rounding"), "up");
  await page.focus("#input");
  await rendered(page, () => page.keyboard.press("Enter"));
  assert.equal((await cards(page))[0].image, "0x3dcccccd");

  // An address with a direction reproduces it.
  const other = await newPage();
  await open(other, "?value=1e39&formats=ieee_single&rounding=zero");
  assert.equal(await other.inputValue("#rounding"), "zero");
  const [largest] = await cards(other);
  assert.equal(largest.image, "0x7f7fffff");
  assert.deepEqual(largest.flags, ["overflow", "inexact"]);
  await other.close();

  // Expressions fold with every step rounded in the direction.
  for (const rounding of ["up", "down"]) {
    await open(page, "?" + new URLSearchParams({ value: "1/3 - 1e-30",
      formats: "ieee_single,ieee_double", rounding }));
    const doc = toolDocument(["eval", "--rounding", rounding,
                              "--format", "ieee_single,ieee_double", "--", "1/3 - 1e-30"]);
    assertCardsMatch(await cards(page), doc.results.map((r) => r.row), `1/3 - 1e-30 ${rounding}`);
  }
  // A comparison's flags are in the message.
  await open(page, "?value=0/0%20%3C%201&formats=ieee_double&rounding=up");
  assert.match(await page.textContent("#message"), /is false, raising invalid/);

  // An image's value in the other formats is rounded in the direction; the
  // image itself is read exactly.
  for (const [rounding, single] of [["up", "0x3dcccccd"], ["down", "0x3dcccccc"]]) {
    await open(page, "?value=3fb999999999999a&read=image&formats=ieee_double,ieee_single" +
                     `&rounding=${rounding}`);
    const [double, converted] = await cards(page);
    assert.deepEqual([double.image, double.flags], ["0x3fb999999999999a", []]);
    assert.deepEqual([converted.image, converted.flags], [single, ["inexact"]]);
  }
  await page.close();
});

test("a clicked bit flips and the value is recomputed", async () => {
  const page = await newPage();
  await open(page, "?value=1&formats=ieee_double,ieee_single");
  await rendered(page, () => page.click('[data-format="ieee_double"] .bit[data-bit="63"]'));
  const url = new URL(page.url());
  assert.equal(url.searchParams.get("read"), "image");
  assert.equal(url.searchParams.get("value"), "bff0000000000000");
  const shown = await cards(page);
  assert.equal(shown[0].decimal, (decodedRow("ieee_double", "bff0000000000000")).decimal);
  assert.equal(shown[0].decimal, "-1");
  // The value of the new image in the other chosen formats.
  assert.equal(shown[1].format, "ieee_single");
  assert.equal(shown[1].image, "0xbf800000");

  // By keyboard: the cells are one tab stop; End moves to bit 0, Space flips.
  await page.focus('[data-format="ieee_double"] .bit[data-bit="63"]');
  await page.keyboard.press("End");
  await rendered(page, () => page.keyboard.press("Space"));
  assert.equal(new URL(page.url()).searchParams.get("value"), "bff0000000000001");
  assert.equal(await page.evaluate(() => document.activeElement.dataset.bit), "0");

  // A decimal image: flipping the coefficient's low bit adds one unit.
  await open(page, "?value=1&formats=decimal_double");
  await rendered(page, () => page.click('.bit[data-bit="0"]'));
  const image = new URL(page.url()).searchParams.get("value");
  assert.equal((await cards(page))[0].decimal, (decodedRow("decimal_double", image)).decimal);
  await page.close();
});

test("previous and next step to the neighbours", async () => {
  const page = await newPage();
  await open(page, "?value=1&formats=ieee_half");
  await rendered(page, () => page.click('[data-step="next"]'));
  assert.equal((await cards(page))[0].image, "0x3c01");
  await rendered(page, () => page.click('[data-step="previous"]'));
  await rendered(page, () => page.click('[data-step="previous"]'));
  assert.equal((await cards(page))[0].image, "0x3bff");
  // A folded value has neighbours too.
  await open(page, "?value=1/3&formats=ieee_single");
  assert.equal((await cards(page))[0].image, "0x3eaaaaab");
  await rendered(page, () => page.click('[data-step="next"]'));
  assert.equal((await cards(page))[0].image, "0x3eaaaaac");
  await page.close();
});

test("a shared address reproduces the view", async () => {
  const page = await newPage();
  await open(page, "?value=0.1&formats=ieee_quad,ibm_extended,decimal_quad&digits=30");
  await rendered(page, () => page.click('[data-format="ieee_quad"] .bit[data-bit="3"]'));
  const shared = page.url();
  const before = await cards(page);
  const other = await newPage();
  await other.goto(shared);
  await other.waitForFunction(() => Number(document.body.dataset.rendered || 0) > 0);
  assert.deepEqual(await cards(other), before);
  assert.equal(await other.inputValue("#input"), new URL(shared).searchParams.get("value"));
  assert.equal(await other.inputValue("#digits"), "30");
  // Back returns to the view before the flip.
  await rendered(page, () => page.goBack());
  const chosen = ["ieee_quad", "ibm_extended", "decimal_quad"];
  assertCardsMatch(await cards(page), toolRows("0.1", chosen, "30"), "after going back");
  assert.equal(await page.inputValue("#input"), "0.1");
  await other.close();
  await page.close();
});

test("bad input shows the tool's message; long and exact digits are cut", async () => {
  const page = await newPage();
  await open(page, "?value=1.2.3&formats=ieee_double");
  assert.equal(await page.$eval("#message", (m) => m.className), "error");
  assert.match(await page.textContent("#message"), /1\.2\.3/);
  assert.equal(await page.$$eval("article.row", (a) => a.length), 0);

  await open(page, "?value=0x1p-16445&formats=ieee_quad&digits=48");
  const dd = page.locator("article dd").first();
  const full = await dd.getAttribute("data-full");
  assert.ok((await dd.textContent()).length < full.length + 10);

  // Beside the shortest digits, every digit; the same text as the tool's.
  await open(page, "?value=0.1&formats=ieee_double,decimal_double");
  for (const format of ["ieee_double", "decimal_double"])
    assert.equal(await page.$eval(`[data-format="${format}"] dd[data-term="exact"]`,
                                  (dd) => dd.dataset.full),
                 toolRows("0.1", [format], "exact")[0].decimal, format);

  // Every digit of the smallest double subnormal, cut, and all of it on a
  // click; the same text as the tool's.
  await open(page, "?value=0x1p-1074&formats=ieee_double&digits=exact");
  assert.equal(await page.inputValue("#digits"), "exact");
  const exact = page.locator("article dd").first();
  const digits = toolRows("0x1p-1074", ["ieee_double"], "exact")[0].decimal;
  assert.ok(digits.length > 750);
  assert.equal(await exact.getAttribute("data-full"), digits);
  await exact.locator("button.more").click();
  assert.equal((await exact.locator("span").textContent()), digits);
  await page.close();
});

test("every control is labelled and the page fits 360 pixels", async () => {
  const page = await newPage(360);
  await open(page, "?value=-0.1&formats=ieee_single,ieee_double,ieee_quad,decimal_quad,real_internal");
  const unlabelled = await page.$$eval("input, select, button", (controls) =>
    controls.filter((c) => {
      const label = c.labels && c.labels.length ? c.labels[0].textContent
        : c.getAttribute("aria-label") || c.textContent;
      return !label || !label.trim();
    }).map((c) => c.outerHTML));
  assert.deepEqual(unlabelled, []);
  // Text that sticks out of the page, which scrollWidth alone would only
  // count.
  const overflowing = await page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const found = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node; (node = walker.nextNode());) {
      const range = document.createRange();
      range.selectNodeContents(node);
      if (range.getBoundingClientRect().right > width + 0.5)
        found.push(`${node.parentElement.className}: ${node.textContent.slice(0, 30)}`);
    }
    return found;
  });
  assert.deepEqual(overflowing, [], "no horizontal scrolling at 360 px");
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 360));
  await page.screenshot({ path: path.join(root, "build/explorer-360.png"), fullPage: true });
  await page.close();
});

test("the API answers bad requests with JSON errors", async () => {
  const cases = [
    ["GET", "api/show?value=1&format=no_such_format", null, 400, /no_such_format/],
    ["GET", "api/show?value=1.2.3", null, 400, /1\.2\.3/],
    ["GET", "api/show", null, 400, /value/],
    ["GET", "api/show?value=1&colour=red", null, 400, /colour/],
    ["GET", "api/show?value=1&rounding=sideways", null, 400,
     /'rounding' must be even, away, zero, up or down, not 'sideways'/],
    ["GET", "api/decode?format=ieee_double&image=xyz", null, 400, /xyz|word/],
    ["POST", "api/show", "{not json", 400, /JSON/],
    ["POST", "api/show", JSON.stringify({ value: "1".repeat(70000) }), 413, /64 KiB/],
    ["POST", "api/eval", JSON.stringify({ expr: "(".repeat(5000) + "1" }), 400, /nested/],
    ["GET", "no/such/page", null, 404, /no\/such\/page/],
    ["GET", "../../etc/passwd", null, 404, /passwd/],
    ["DELETE", "api/show", null, 405, /GET/],
    // A POST must declare its body JSON: a form or a text/plain body, which
    // another site's page may send without asking, is refused.
    ["POST", "api/show", JSON.stringify({ value: "1" }), 415, /application\/json/, "text/plain"],
  ];
  for (const [method, where, body, status, message, type = "application/json"] of cases) {
    const headers = method === "POST" ? { "Content-Type": type } : {};
    const response = await fetch(base + where, { method, body, headers });
    assert.equal(response.status, status, `${method} ${where}`);
    assert.match(response.headers.get("content-type"), /application\/json/);
    const doc = await response.json();
    assert.match(doc.error.message, message, `${method} ${where}`);
  }
  // Within the limit, a long number is read.
  const long = await fetch(base + "api/show", { method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ value: "0." + "3".repeat(60000), format: "ieee_single" }) });
  assert.equal(long.status, 200);
});

test("screenshot", async () => {
  const page = await newPage(1100);
  await open(page, "?value=0.1&formats=ieee_half,ieee_single,ieee_double,ieee_extended_intel_128,decimal_double");
  await page.screenshot({ path: screenshot, fullPage: true });
  await page.close();
});
