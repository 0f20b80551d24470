// Opens a report.html written by `planex bench` in headless Chromium (Debian's, driven by
// playwright-core) and checks what a person would see:
// - the page loads from disk with no console error, no uncaught exception and no request
//   beyond itself;
// - every plot is drawn: each plot element holds an SVG with marks (bars, boxes) in it,
//   and the plotting script reports every plot rendered;
// - each problem has its table of medians with a row per variation.
// It leaves a full-page screenshot in SCREENSHOT.png.
//   node report/tests/check-report.mjs REPORT.html SCREENSHOT.png
import { chromium } from 'playwright-core';
import { pathToFileURL } from 'node:url';

const [page, screenshot] = process.argv.slice(2);
if (!page || !screenshot) {
  console.error('usage: check-report.mjs REPORT.html SCREENSHOT.png');
  process.exit(2);
}

const failures = [];
function check(condition, what) {
  console.log(`${condition ? 'ok  ' : 'FAIL'} ${what}`);
  if (!condition) failures.push(what);
}

// Chromium as root in a container: no sandbox, no GPU, and no background traffic on a
// closed network.
const browser = await chromium.launch({
  executablePath: process.env.PLANEX_CHROMIUM ?? '/usr/bin/chromium',
  args: [
    '--no-sandbox',
    '--disable-gpu',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    '--no-first-run',
  ],
});
try {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const tab = await context.newPage();
  const errors = [];
  tab.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  tab.on('pageerror', (error) => errors.push(error.message));
  const requests = [];
  tab.on('request', (request) => {
    if (request.url() !== pathToFileURL(page).href) requests.push(request.url());
  });

  await tab.goto(pathToFileURL(page).href);
  await tab.waitForFunction(() => window.planexReport && window.planexReport.ready, null,
    { timeout: 60000 });
  const report = await tab.evaluate(() => window.planexReport);
  const elements = await tab.evaluate(() => document.querySelectorAll('div.plot').length);
  check(report.plots > 0 && report.plots === elements,
    `the script drew every plot element (${report.plots} of ${elements})`);
  check(report.rendered === report.plots,
    `every plot rendered (${report.rendered} of ${report.plots})`);
  check(report.errors.length === 0, `no plot failed${report.errors.length ? `: ${report.errors.join(' | ')}` : ''}`);

  // What was drawn: an SVG per plot, with marks, of a visible size.
  const plots = await tab.evaluate(() => [...document.querySelectorAll('div.plot')].map((plot) => {
    const svg = plot.querySelector('svg');
    const box = svg ? svg.getBoundingClientRect() : { width: 0, height: 0 };
    return {
      id: plot.id,
      width: box.width,
      height: box.height,
      // Data marks only (bars, boxes, whiskers, medians), not axes or grid lines.
      marks: svg ? svg.querySelectorAll('g.role-mark > path, g.role-mark > line, g.role-mark > rect').length : 0,
    };
  }));
  for (const plot of plots) {
    check(plot.width > 100 && plot.height > 100 && plot.marks > 0,
      `${plot.id}: drawn (${Math.round(plot.width)}x${Math.round(plot.height)} px, ${plot.marks} marks)`);
  }

  const tables = await tab.evaluate(() => [...document.querySelectorAll('section.problem')].map((section) => ({
    name: section.querySelector('h2').textContent,
    rows: section.querySelectorAll('table tr').length - 1,
  })));
  check(tables.length > 0, `${tables.length} problems in the report`);
  for (const table of tables) {
    check(table.rows > 0, `${table.name}: a table of medians with ${table.rows} variations`);
  }

  await tab.screenshot({ path: screenshot, fullPage: true });
  console.log(`screenshot: ${screenshot}`);
  check(errors.length === 0, `no console error${errors.length ? `: ${errors.join(' | ')}` : ''}`);
  check(requests.length === 0, `no request beyond the page${requests.length ? `: ${requests.join(' ')}` : ''}`);
} finally {
  await browser.close();
}

if (failures.length > 0) {
  console.log(`${failures.length} check(s) failed for ${page}`);
  process.exit(1);
}
