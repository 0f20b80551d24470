// Opens a view.html written by `planex run --view` in headless Chromium (Debian's, driven by
// playwright-core) and checks what a person would see:
// - the page loads from disk with no console error and no uncaught exception;
// - the canvas is not blank: pixels differ from the background;
// - the robot is at a different place at two times of the slider;
// - switching the roadmap off changes the picture;
// - play moves the time on.
// It leaves a screenshot of the page (at the slider's middle) in the output folder.
//   node viewer/tests/check-page.mjs VIEW.html SCREENSHOT.png
import { chromium } from 'playwright-core';
import { pathToFileURL } from 'node:url';

const [page, screenshot] = process.argv.slice(2);
if (!page || !screenshot) {
  console.error('usage: check-page.mjs VIEW.html SCREENSHOT.png');
  process.exit(2);
}

// At least this share of the picture shows something other than the background.
const MIN_FOREGROUND_SHARE = 0.01;
// A change of the picture shows in at least this many pixels.
const MIN_CHANGED_PIXELS = 20;

const failures = [];
function check(condition, what) {
  console.log(`${condition ? 'ok  ' : 'FAIL'} ${what}`);
  if (!condition) failures.push(what);
}

// Chromium as root in a container without a GPU: no sandbox, WebGL in software, and no
// background traffic on a closed network.
const browser = await chromium.launch({
  executablePath: process.env.PLANEX_CHROMIUM ?? '/usr/bin/chromium',
  args: [
    '--no-sandbox',
    '--disable-gpu',
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    '--no-first-run',
  ],
});
try {
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  const tab = await context.newPage();
  const errors = [];
  tab.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  tab.on('pageerror', (error) => errors.push(error.message));
  // Anything but the page itself would be a fetch from outside: the page must need none.
  const requests = [];
  tab.on('request', (request) => {
    if (request.url() !== pathToFileURL(page).href) requests.push(request.url());
  });

  await tab.goto(pathToFileURL(page).href);
  await tab.waitForFunction(() => window.planexView && window.planexView.ready, null, { timeout: 60000 });
  await tab.evaluate(() => window.planexView.setTime(0));

  const duration = await tab.evaluate(() => window.planexView.duration);
  check(duration > 0, `the animation lasts ${duration.toFixed(2)} s`);

  const start = await tab.evaluate(() => window.planexView.capture());
  const pixels = await tab.evaluate(() => {
    const canvas = document.getElementById('view');
    return canvas.width * canvas.height;
  });
  const foreground = await tab.evaluate((index) => window.planexView.foregroundPixels(index), start);
  check(foreground >= MIN_FOREGROUND_SHARE * pixels,
    `the canvas is not blank (${foreground} of ${pixels} pixels differ from the background)`);

  // The slider, as a person moves it.
  async function slideTo(time) {
    await tab.evaluate((value) => {
      const slider = document.getElementById('slider');
      slider.value = String(value);
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      window.planexView.render();
    }, time);
    return tab.evaluate(() => window.planexView.robotBox());
  }
  const early = await slideTo(duration * 0.1);
  const late = await slideTo(duration * 0.9);
  const moved = early && late &&
    [...early.min, ...early.max].some((value, i) => Math.abs(value - [...late.min, ...late.max][i]) > 1e-3);
  check(Boolean(moved), `the robot moves between ${(duration * 0.1).toFixed(2)} s and ${(duration * 0.9).toFixed(2)} s` +
    (early && late ? ` (box from ${early.min.map((v) => v.toFixed(2))} to ${late.min.map((v) => v.toFixed(2))})` : ''));

  // The roadmap switch, clicked.
  await slideTo(duration * 0.5);
  const roadmapAvailable = await tab.evaluate(() => !document.getElementById('layer-roadmap').disabled);
  check(roadmapAvailable, 'the page has a roadmap to switch');
  if (roadmapAvailable) {
    const withRoadmap = await tab.evaluate(() => window.planexView.capture());
    await tab.click('#layer-roadmap');
    const withoutRoadmap = await tab.evaluate(() => window.planexView.capture());
    const changed = await tab.evaluate(([a, b]) => window.planexView.differingPixels(a, b), [withRoadmap, withoutRoadmap]);
    const off = await tab.evaluate(() => window.planexView.layers().roadmap === false);
    check(off && changed >= MIN_CHANGED_PIXELS, `switching the roadmap off changes ${changed} pixels`);
    await tab.click('#layer-roadmap');
  }

  // Play runs the motion on; pause stops it.
  const before = await tab.evaluate(() => window.planexView.time);
  await tab.click('#play');
  await tab.waitForTimeout(800);
  await tab.click('#play');
  const after = await tab.evaluate(() => window.planexView.time);
  check(after !== before, `play moves the time on (from ${before.toFixed(2)} s to ${after.toFixed(2)} s)`);
  await slideTo(duration * 0.5);

  await tab.evaluate(() => window.planexView.render());
  await tab.screenshot({ path: screenshot });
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
