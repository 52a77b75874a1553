// The float explorer in a real browser: the system chromium, headless,
// driven by playwright-core against `real serve` on a free loopback port.
// What the page draws is checked against the tool's own --json documents,
// produced by the command line for the same input.
//
// REAL_TOOL: the real binary (default build/default/tools/real);
// EXPLORER_SCREENSHOT: where the desktop screenshot goes (default
// docs/explorer.png, the README's; the phone one goes to
// build/explorer-phone.png);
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
  path.join(root, "docs/explorer.png");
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

// The page shows words in memory order on x86-64, the tool's "off".
function toolRows(value, formatNames, digits, rounding, wordOrder = "off") {
  const args = ["show", "--word-order-option", wordOrder,
                "--format", formatNames.join(",")];
  if (digits) args.push("--digits", digits);
  if (rounding) args.push("--rounding", rounding);
  return toolDocument([...args, "--", value]).values[0].rows;
}

const decodedRow = (format, image) => toolDocument(["decode", format, image]).row;

// The sizes the page is checked at: a desktop and a phone.
const DESKTOP = [1280, 900];
const PHONE = [390, 844];

async function newPage(width = DESKTOP[0], height = DESKTOP[1]) {
  const page = await browser.newPage();
  await page.setViewportSize({ width, height });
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
    c_hexadecimal: a.querySelector('dd[data-term="c_hexadecimal"]').dataset.full,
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
    assert.equal(card.c_hexadecimal, row.c_hexadecimal, where);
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
    const doc = toolDocument(["eval", "--word-order-option", "off", "--format",
                              chosen.join(","), "--", expr]);
    assertCardsMatch(await cards(page), doc.results.map((r) => r.row), `expression ${expr}`);
  }
  await page.close();
});

test("the DPD encoding and the other word order are views of their own", async () => {
  const page = await newPage();
  const chosen = ["decimal_single", "decimal_double", "decimal_quad", "ieee_double", "vax_d"];
  for (const value of ["1e-95", "-9.999999e96", "123456789012345678", "nan(0x12)"]) {
    await open(page, "?" + new URLSearchParams({ value, formats: chosen.join(","),
                                                 encoding: "dpd", word_order: "on" }));
    const doc = toolDocument(["show", "--decimal-encoding", "dpd", "--word-order-option", "on",
                              "--format", chosen.join(","), "--", value]);
    assertCardsMatch(await cards(page), doc.values[0].rows, `DPD, word order on: ${value}`);
  }
  assert.equal(await page.inputValue("#encoding"), "dpd");
  assert.equal(await page.inputValue("#word-order"), "on");
  // The folded options name the ones chosen.
  assert.match(await page.textContent("#more-chosen"), /DPD.*most significant first/);
  await page.close();
});

test("the rounding direction rounds what the page reads and shows its flags", async () => {
  const page = await newPage();
  const chosen = ["ieee_single", "ieee_double", "decimal_single"];
  await open(page, "?" + new URLSearchParams({ value: "0.1", formats: chosen.join(",") }));
  assert.equal(await page.inputValue("#rounding"), "");
  // The direction is one of the options folded under "More options".
  assert.equal(await page.isVisible("#rounding"), false);
  await page.click("#more summary");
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
    const doc = toolDocument(["eval", "--rounding", rounding, "--word-order-option", "off",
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
                                  (dd) => dd.dataset.digits),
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

test("every control is labelled and the page fits a phone", async () => {
  for (const [width, height] of [[360, 800], PHONE]) {
    const page = await newPage(width, height);
    await open(page, "?value=-0.1&formats=ieee_single,ieee_double,ieee_quad,decimal_quad,real_internal");
    // With everything unfolded: the format list, the options and a card's
    // limits.
    await page.click("#formats-box summary");
    await page.click("#more summary");
    await page.click("article details.limits summary");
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
    assert.deepEqual(overflowing, [], `no horizontal scrolling at ${width} px`);
    assert.ok(await page.evaluate((w) => document.documentElement.scrollWidth <= w, width));
    if (width === PHONE[0])
      await page.screenshot({ path: path.join(root, "build/explorer-phone.png") });
    await page.close();
  }
});

// Resolves when RELEASE is called: holds back the answer of /api/formats.
async function holdFormats(page) {
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  await page.route("**/api/formats", async (route) => {
    await gate;
    await route.continue();
  });
  return release;
}

test("nothing typed is lost while the formats load", async () => {
  for (const [value, enter] of [["2.5", true], ["-7e-3", false], ["1e-40", true]]) {
    const page = await newPage();
    const release = await holdFormats(page);
    await page.goto(base, { waitUntil: "domcontentloaded" });
    // A reload would drop this mark.
    await page.evaluate(() => { window.stillThisPage = true; });
    await page.fill("#input", value);
    if (enter) await page.press("#input", "Enter");
    await page.waitForTimeout(200);
    release();
    await page.waitForFunction(() => Number(document.body.dataset.rendered || 0) > 0);
    await page.waitForTimeout(100);
    const context = `${value}, ${enter ? "sent" : "typed"} before the formats came`;
    assert.equal(await page.inputValue("#input"), value, context);
    assert.equal(await page.evaluate(() => window.stillThisPage), true, context);
    const defaults = ["ieee_double", "bfloat16", "float8_e4m3fn"];
    if (enter) {
      assert.equal(new URL(page.url()).searchParams.get("value"), value, context);
      assertCardsMatch(await cards(page), toolRows(value, defaults), context);
    } else {
      // The example was drawn; the text waits for Enter.
      assertCardsMatch(await cards(page), toolRows("0.1", defaults), context);
      await rendered(page, () => page.press("#input", "Enter"));
      assertCardsMatch(await cards(page), toolRows(value, defaults), context);
    }
    await page.close();
  }
});

test("the page opens on an example with the controls folded", async () => {
  for (const [width, height] of [DESKTOP, PHONE]) {
    const page = await newPage(width, height);
    await open(page, "");
    const where = `${width}x${height}`;
    assert.equal(await page.inputValue("#input"), "0.1", where);
    assertCardsMatch(await cards(page),
                     toolRows("0.1", ["ieee_double", "bfloat16", "float8_e4m3fn"]), where);
    // The controls take little room: the first card starts in the upper
    // part of the screen, and the rarely used selects are folded.
    const top = await page.$eval("article.row", (a) => a.getBoundingClientRect().top);
    assert.ok(top < height * 0.4, `${where}: the first card starts at ${top} px`);
    for (const id of ["#read", "#rounding", "#digits", "#exact-form", "#encoding", "#word-order"])
      assert.equal(await page.isVisible(id), false, `${where}: ${id} is folded`);
    await page.close();
  }
});

test("the format picker groups the formats", async () => {
  const page = await newPage();
  await open(page, "");
  await page.click("#formats-box summary");
  const groups = await page.$$eval(".format-group", (gs) => gs.map((g) => ({
    group: g.dataset.group, legend: g.querySelector("legend").textContent,
    names: [...g.querySelectorAll("input")].map((i) => i.value) })));
  assert.deepEqual(groups.map((g) => g.group), ["ieee", "ml", "legacy", "decimal", "internal"]);
  const groupOf = Object.fromEntries(groups.flatMap((g) => g.names.map((n) => [n, g.group])));
  assert.deepEqual(Object.keys(groupOf).sort(), [...formats].sort(), "each format once");
  for (const [name, group] of [["ieee_double", "ieee"], ["ieee_extended_intel_128", "ieee"],
                               ["bfloat16", "ml"], ["float8_e4m3fn", "ml"], ["float4_e2m1fn", "ml"],
                               ["vax_d", "legacy"], ["mips_single", "legacy"],
                               ["decimal_quad", "decimal"], ["real_internal", "internal"]])
    assert.equal(groupOf[name], group, name);
  const checked = () => page.$$eval("#format-list input:checked", (b) => b.map((x) => x.value));
  assert.deepEqual(await checked(), ["ieee_double", "bfloat16", "float8_e4m3fn"]);
  await page.click("#formats-common");
  const common = await checked();
  for (const name of ["ieee_single", "ieee_double", "bfloat16", "float8_e4m3fn", "float8_e5m2"])
    assert.ok(common.includes(name), `Common holds ${name}`);
  await page.click("#formats-none");
  assert.deepEqual(await checked(), []);
  assert.equal(await page.textContent("#formats-chosen"), "none");
  await page.click("#formats-default");
  assert.deepEqual(await checked(), ["ieee_double", "bfloat16", "float8_e4m3fn"]);
  await page.close();
});

// Python's exact fractions as the oracle of the conversion error in double:
// for each [value, absolute, ulps], "ok" or what differs.
function pythonErrorCheck(cases) {
  const program = `
import json, math, sys
from fractions import Fraction as F
for value, absolute, ulps in json.load(sys.stdin):
    stored = float(value)
    error = F(stored) - F(value)
    want_ulps = error / F(math.ulp(stored))
    got_ulps = F(*map(int, ulps.split("/")))
    print("ok" if F(absolute) == error and got_ulps == want_ulps else
          f"{value}: {absolute} {ulps}, want {error} {want_ulps}")
`;
  return execFileSync("python3", ["-c", program], { input: JSON.stringify(cases) })
    .toString().trim().split("\n");
}

test("exact digits, C hex, bit weights and the conversion error", async () => {
  const page = await newPage();
  await open(page, "?value=0.1&formats=ieee_double,bfloat16,float8_e4m3fn,decimal_single,ieee_extended_intel_128");
  const term = (format, name) => page.$eval(
    `[data-format="${format}"] dd[data-term="${name}"]`, (dd) => ({ ...dd.dataset, text: dd.textContent }));
  // Every digit, positional; scientific on request.
  assert.equal((await term("ieee_double", "exact")).full,
               "0.1000000000000000055511151231257827021181583404541015625");
  assert.equal((await term("bfloat16", "exact")).full, "0.10009765625");
  assert.equal((await term("decimal_single", "exact")).full, "0.1");
  // C hex, as Python's float.hex writes a double.
  assert.equal((await term("ieee_double", "c_hexadecimal")).full, "0x1.999999999999ap-4");
  // A tiny value's zeros are counted in the cut, so that its digits show.
  await open(page, "?value=0x1p-1074&formats=ieee_double");
  const tiny = await term("ieee_double", "exact");
  assert.equal(tiny.full, "0." + "0".repeat(323) +
               toolRows("0x1p-1074", ["ieee_double"], "exact")[0].decimal
                 .replace(".", "").replace(/e-324$/, ""));
  assert.match(tiny.text, /^0\.\(323 zeros\)4940656458412465441765687928682213\d*…all 1076$/);
  await open(page, "?value=0.1&formats=ieee_double,bfloat16,float8_e4m3fn,decimal_single,ieee_extended_intel_128");
  // The error of 0.1: stored minus read, exactly and in ulps.
  const double = await term("ieee_double", "error");
  assert.equal(double.text, "+0.4 ulp = +5.5511151231257827021181583404541015625e-18");
  assert.equal((await term("float8_e4m3fn", "error")).ulps, "+0.2");
  assert.equal((await term("bfloat16", "error")).absolute, "+9.765625e-5");
  assert.equal((await term("decimal_single", "error")).absolute, "0");
  // x87 words in memory order on x86-64: the significand's low word first,
  // then its high word, the sign and exponent, and the padding.
  const x87Words = async () => (await cards(page)).find(
    (c) => c.format === "ieee_extended_intel_128").words;
  assert.equal(await x87Words(), "cccccccd cccccccc 00003ffb 00000000");

  await page.click("#more summary");
  await page.selectOption("#exact-form", "scientific");
  await rendered(page, () => page.click("#show"));
  assert.equal(new URL(page.url()).searchParams.get("exact"), "scientific");
  assert.equal((await term("ieee_double", "exact")).full,
               "1.000000000000000055511151231257827021181583404541015625e-1");
  await page.selectOption("#word-order", "on");
  await rendered(page, () => page.click("#show"));
  assert.equal(await x87Words(), "3ffbcccc cccccccc cccd0000 00000000");

  // The hover of each bit: its position and weight; the weights of the set
  // bits add up to the value (in double arithmetic, exact for these).
  const values = ["0.1", "-1.5", "448", "3e-310", "65504", ...randomValues(6)];
  const errorCases = [];
  for (const value of values) {
    const chosen = ["ieee_double", "bfloat16", "float8_e4m3fn", "ieee_extended_intel_128"];
    await open(page, "?" + new URLSearchParams({ value, formats: chosen.join(",") }));
    const rows = toolRows(value, chosen, "exact");
    for (const row of rows) {
      const titles = await page.$$eval(`[data-format="${row.format}"] .bit`, (bits) =>
        bits.map((b) => [b.dataset.bit, b.textContent, b.title]));
      let sum = 0;
      let implicit = row.class === "normal" &&
        !row.fields.some((f) => f.name === "integer bit");
      for (const [bit, set, title] of titles) {
        assert.match(title, new RegExp(`^bit ${bit} · `), `${value} ${row.format}`);
        const worth = / worth 2\^(-?\d+) in the value/.exec(title);
        if (worth && set === "1") sum += 2 ** Number(worth[1]);
      }
      if (implicit) sum += 2 ** row.exponent.unbiased;
      // x87's 64-bit significands do not fit a double.
      if ((row.class === "normal" || row.class === "subnormal") &&
          row.format !== "ieee_extended_intel_128")
        assert.equal(sum, Math.abs(Number(row.decimal)), `${value} ${row.format} bit weights`);
    }
    const error = await term("ieee_double", "error");
    errorCases.push([value, error.absolute, error.ulpsExact]);
  }
  const hover = await page.getAttribute('[data-format="ieee_double"] .bit[data-bit="62"]', "title");
  assert.match(hover, /^bit 62 · exponent · weight 2\^10 in the field$/);
  // An image's value converted: the error against the image's exact value;
  // DPD's declets have no binary weight.
  await open(page, "?value=2234000000000003&read=image&encoding=dpd" +
                   "&formats=decimal_double,ieee_double,bfloat16");
  assert.equal(await page.$$eval('[data-format="decimal_double"] dd[data-term="error"]',
                                 (dds) => dds.length), 0);
  const decoded = toolDocument(["decode", "--decimal-encoding", "dpd", "--digits", "exact",
                                "decimal_double", "2234000000000003"]).row.decimal;
  errorCases.push([decoded, (await term("ieee_double", "error")).absolute,
                   (await term("ieee_double", "error")).ulpsExact]);
  assert.match(await page.getAttribute('[data-format="decimal_double"] .bit[data-bit="0"]', "title"),
               /^bit 0 · coefficient continuation$/);
  assert.deepEqual(pythonErrorCheck(errorCases), errorCases.map(() => "ok"),
                   `seed ${seed}`);
  await page.close();
});

test("the limits are exact where they are short", async () => {
  const page = await newPage();
  await open(page, "?value=1&formats=float8_e4m3fn,float8_e5m2,ieee_half,float6_e2m3fn,ieee_double");
  const limits = await page.$$eval("article", (as) => Object.fromEntries(as.map((a) => [
    a.dataset.format, Object.fromEntries([...a.querySelectorAll("dd[data-limit]")].map(
      (dd) => [dd.dataset.limit, dd.textContent]))])));
  assert.deepEqual(
    ["largest finite", "smallest normal", "smallest subnormal", "epsilon", "exponent bias"]
      .map((k) => limits.float8_e4m3fn[k]), ["448", "0.015625", "0.001953125", "0.125", "7"]);
  assert.equal(limits.float8_e5m2["largest finite"], "57344");
  assert.equal(limits.ieee_half["largest finite"], "65504");
  assert.equal(limits.float6_e2m3fn["largest finite"], "7.5");
  assert.equal(limits.float6_e2m3fn["smallest subnormal"], "0.125");
  // Longer than 21 digits: the shortest text.
  assert.equal(limits.ieee_double["largest finite"], "1.7976931348623157e+308");
  assert.equal(limits.ieee_double["exponent bias"], "1023");
  assert.equal(limits.ieee_double.bits, "64: sign 1, exponent 11, fraction 52");
  await page.close();
});

test("the API answers bad requests with JSON errors", async () => {
  const cases = [
    ["GET", "api/show?value=1&format=no_such_format", null, 400, /no_such_format/],
    ["GET", "api/show?value=1.2.3", null, 400, /1\.2\.3/],
    ["GET", "api/show", null, 400, /value/],
    ["GET", "api/show?value=1&colour=red", null, 400, /colour/],
    ["GET", "api/show?value=1&rounding=sideways", null, 400,
     /'rounding' must be even, away, zero, up, down, odd, stochastic-a, stochastic-b or stochastic-c, not 'sideways'/],
    ["GET", "api/decode?format=ieee_double&image=xyz", null, 400, /xyz|word/],
    ["POST", "api/show", "{not json", 400, /JSON/],
    ["POST", "api/show", JSON.stringify({ value: "1".repeat(70000) }), 413, /64 KiB/],
    ["POST", "api/eval", JSON.stringify({ expr: "(".repeat(5000) + "1" }), 400, /nested/],
    ["GET", "no/such/page", null, 404, /no\/such\/page/],
    ["GET", "../../etc/passwd", null, 404, /passwd/],
    ["DELETE", "api/show", null, 405, /GET/],
    ["PUT", "index.html", null, 405, /GET/],
    // A POST must declare its body JSON: a form or a text/plain body, which
    // another site's page may send without asking, is refused.
    ["POST", "api/show", JSON.stringify({ value: "1" }), 415, /application\/json/, "text/plain"],
  ];
  for (const [method, where, body, status, message, type = "application/json"] of cases) {
    // The page's own requests say their body is JSON.
    const response = await fetch(base + where, { method, body,
      headers: body === null ? {} : { "Content-Type": type } });
    assert.equal(response.status, status, `${method} ${where}`);
    assert.match(response.headers.get("content-type"), /application\/json/);
    const doc = await response.json();
    assert.match(doc.error.message, message, `${method} ${where}`);
  }
  // A refusal names the methods the path takes; HEAD is answered as GET.
  assert.equal((await fetch(base + "api/show", { method: "DELETE" })).headers.get("allow"),
               "GET, HEAD, POST");
  assert.equal((await fetch(base + "index.html", { method: "PUT" })).headers.get("allow"),
               "GET, HEAD");
  for (const where of ["", "app.js", "api/formats"]) {
    const head = await fetch(base + where, { method: "HEAD" });
    const get = await fetch(base + where);
    assert.equal(head.status, 200, `HEAD /${where}`);
    assert.equal(head.headers.get("content-type"), get.headers.get("content-type"));
    assert.equal(head.headers.get("content-length"), get.headers.get("content-length"));
    assert.equal(await head.text(), "");
  }
  // Within the limit, a long number is read.
  const long = await fetch(base + "api/show", { method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ value: "0." + "3".repeat(60000), format: "ieee_single" }) });
  assert.equal(long.status, 200);
});

test("screenshot", async () => {
  const page = await newPage(...DESKTOP);
  await open(page, "");
  await page.screenshot({ path: screenshot, fullPage: true });
  await page.close();
});
