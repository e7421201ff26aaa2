// node watchpage.cjs URL: opens the master's page in Chromium (driven by
// playwright-core, from the path in PLAYWRIGHT_CORE; the browser from
// CHROMIUM) and prints what the page shows as one JSON line whenever it
// changes: {"total": players online, "rows": [[name, players, address, join,
// spectators, watch (when offered)], ...]}.
// A line "click ID" on standard input clicks the element of that id; end of
// input closes the browser.
"use strict";
const { chromium } = require(process.env.PLAYWRIGHT_CORE);
const readline = require("readline");

async function main() {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM,
    // Chromium's sandbox cannot start as root; everyone else keeps it.
    chromiumSandbox: process.getuid?.() !== 0,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  const page = await browser.newPage();
  await page.goto(process.argv[2]);
  let commands = Promise.resolve();
  let open = true;
  readline.createInterface({ input: process.stdin }).on("line", (line) => {
    const [verb, id] = line.trim().split(/\s+/);
    if (verb === "click")
      commands = commands.then(() => page.click("#" + id));
  }).on("close", () => { open = false; });
  let last = "";
  while (open) {
    await commands;
    const state = await page.evaluate(() => ({
      total: Number(document.getElementById("players").textContent),
      rows: [...document.querySelectorAll("#list tr")].map((tr) =>
        [...tr.querySelectorAll("td.name, td.players, td.address, td.join code"),
         ...tr.querySelectorAll("td.spectators, td.watch code")].map((td) => td.textContent)),
    }));
    const text = JSON.stringify(state);
    if (text !== last) {
      process.stdout.write(text + "\n");
      last = text;
    }
    await new Promise((done) => setTimeout(done, 100));
  }
  await browser.close();
}

main().catch((e) => {
  process.stderr.write(String(e && e.stack || e) + "\n");
  process.exit(1);
});
