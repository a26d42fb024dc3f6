// The page's tests in a real browser: headless Chromium driven over the DevTools protocol, the
// page served as a static site, and Web MIDI played by the test stand-in (device/midi-standin.js)
// hosting the simulated device. Each case runs in a browser context of its own (its own storage
// and so its own Web Lock), side by side with the others.
//
//   node tests/web/browser-tests.mjs BUILD_DIR [SCREENSHOT_DIR] [--only NAME]
import {mkdirSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {Browser} from './cdp.mjs';
import {serve} from './server.mjs';

const [build, shotDir = join(build ?? '.', 'web-screenshots')] = process.argv.slice(2).filter((a, i, all) => !a.startsWith('--') && all[i - 1] !== '--only');
const only = process.argv.includes('--only') ? process.argv[process.argv.indexOf('--only') + 1] : null;
if (!build) {
  console.error('usage: browser-tests.mjs BUILD_DIR [SCREENSHOT_DIR] [--only NAME]');
  process.exit(2);
}
const chromium = process.env.ORSA_CHROMIUM ?? '/usr/bin/chromium';
const standin = readFileSync(join(build, 'web-test', 'midi-standin.js'), 'utf8');
mkdirSync(shotDir, {recursive: true});

// Generous limits: they catch a hang, not a slow machine. An update waits 10 s at each of the
// device's restarts.
const kUpdateLimitMs = 180000;
const kStepLimitMs = 30000;

const kIds = {status: 1007, update: 1, progress: 1010, main: 1015, dsp: 1016, sub: 1017,
              elapsed: 1022, percent: 1023, remaining: 1024};

class Case {
  constructor(browser, origin, name) {
    this.browser = browser;
    this.origin = origin;
    this.name = name;
    this.pages = [];
    this.contexts = [];
    this.log = [];
  }

  // Opens the page in this case's browser context; `fresh` in a context of its own (a browser
  // of its own, as far as the page's lock can tell).
  async open(query, {width = 800, height = 600, scale = 1, mobile = false, fresh = false} = {}) {
    if (fresh || !this.context) {
      this.context = await this.browser.send('Target.createBrowserContext');
      this.contexts.push(this.context);
    }
    const {browserContextId} = this.context;
    const {targetId} = await this.browser.send('Target.createTarget',
                                               {url: 'about:blank', browserContextId});
    const {sessionId} = await this.browser.send('Target.attachToTarget', {targetId, flatten: true});
    const {Page} = await import('./cdp.mjs');
    const page = new Page(this.browser, sessionId, targetId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Emulation.setDeviceMetricsOverride',
                    {width, height, deviceScaleFactor: scale, mobile});
    await page.send('Page.addScriptToEvaluateOnNewDocument', {source: standin});
    page.loadStarted = Date.now();
    await page.send('Page.navigate', {url: `${this.origin}/web/${query}`});
    this.pages.push(page);
    return page;
  }

  // Waits until `expression` (evaluated in the page) is truthy; returns its value.
  async until(page, expression, limit = kStepLimitMs, what = expression) {
    const end = Date.now() + limit;
    let last;
    while (Date.now() < end) {
      try {
        last = await page.evaluate(expression);
        if (last) return last;
      } catch (e) {
        last = String(e);
      }
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error(`${this.name}: waited ${limit} ms for ${what}; last ${JSON.stringify(last)}; ` +
                    `status "${await this.text(page, kIds.status).catch(() => '?')}"; ` +
                    `console: ${page.console.slice(-10).join(' | ')}`);
  }

  text(page, id) {
    return page.evaluate(`document.getElementById('c${id}')?.textContent ?? null`);
  }

  async box(page, limit = kUpdateLimitMs) {
    return this.until(page, `(() => { const b = document.getElementById('box');
      return b.open && {text: document.getElementById('box-text').textContent,
                        code: b.dataset.code, icon: b.className,
                        recording: !document.getElementById('box-recording').hidden}; })()`,
                      limit, 'a box');
  }

  async answer(page, button) {
    await page.evaluate(`document.getElementById('box-${button}').click()`);
    await this.until(page, `!document.getElementById('box').open`);
  }

  async press(page, id) {
    await this.until(page, `document.getElementById('c${id}') && !document.getElementById('c${id}').disabled`);
    await page.evaluate(`document.getElementById('c${id}').click()`);
  }

  async screenshot(page, file) {
    const shot = await page.send('Page.captureScreenshot', {format: 'png'});
    writeFileSync(join(shotDir, file), Buffer.from(shot.data, 'base64'));
  }

  async standin(page, expression) {
    return page.evaluate(`(() => { const s = window.orsaStandin; return ${expression}; })()`);
  }

  async close() {
    for (const {browserContextId} of this.contexts) {
      await this.browser.send('Target.disposeBrowserContext', {browserContextId});
    }
  }
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

// Runs one window from "Ready for update." through its last box; returns that box.
async function update(c, page) {
  await c.until(page, `document.getElementById('c${kIds.status}')?.textContent === 'Ready for update.'`,
                kUpdateLimitMs);
  await c.press(page, kIds.update);
  return c.box(page);
}

async function completeUpdate(c, model) {
  const page = await c.open(`?model=${model}`);
  await c.until(page, `document.getElementById('c${kIds.status}')?.textContent === 'Ready for update.'`,
                kUpdateLimitMs);
  const lines = await page.evaluate(`[${kIds.main}, ${kIds.dsp}, ${kIds.sub}]
      .map((id) => document.getElementById('c' + id))
      .filter((e) => getComputedStyle(e).visibility !== 'hidden').map((e) => e.textContent)`);
  c.log.push(`version lines: ${lines.join(' / ')}`);
  // Main and DSP on both models, Sub on the ORSA70MX only.
  check(lines.length === (model === '2' ? 3 : 2) && lines.every((l) => /v\d\.\d\d/.test(l)),
        `version lines: ${JSON.stringify(lines)}`);
  // While writing: the bar, the percentage, the times and the bold current line. Against the
  // instant device a component's writing can pass between two looks, so the page keeps the
  // first moment it shows them.
  const writingShown = `(() => {
      const status = document.getElementById('c${kIds.status}').textContent;
      const percent = parseInt(document.getElementById('c${kIds.percent}').textContent, 10);
      if (status !== 'Writing...' || !(percent >= 5)) return null;
      const bold = [${kIds.main}, ${kIds.dsp}, ${kIds.sub}].filter(
          (id) => getComputedStyle(document.getElementById('c' + id)).fontWeight === '700');
      return {percent, bold, bar: document.getElementById('c${kIds.progress}').value,
              elapsed: document.getElementById('c${kIds.elapsed}').textContent,
              remaining: document.getElementById('c${kIds.remaining}').textContent};
    })()`;
  await page.evaluate(`(() => {
      window.orsaWriting = null;
      new MutationObserver(() => { window.orsaWriting = window.orsaWriting || ${writingShown}; })
          .observe(document.body, {subtree: true, childList: true, characterData: true,
                                   attributes: true});
    })()`);
  await c.press(page, kIds.update);
  const writing = await c.until(page, 'window.orsaWriting', kUpdateLimitMs, 'writing');
  check(writing.bold.length === 1, `one bold version line while writing: ${JSON.stringify(writing)}`);
  check(/Elapsed/.test(writing.elapsed) && /Remaining/.test(writing.remaining),
        `time labels: ${JSON.stringify(writing)}`);
  const leaving = `(() => { const e = new Event('beforeunload', {cancelable: true});
                            window.dispatchEvent(e); return e.defaultPrevented; })()`;
  check(await page.evaluate(leaving), 'leaving the page during the run asks first');
  if (model === '2') await c.screenshot(page, 'web-updating.png');
  const box = await c.box(page);
  check(box.text === 'Update is successfully completed.', `last box: ${JSON.stringify(box)}`);
  const reboots = await c.standin(page, 's.device._orsa_device_reboots()');
  const events = await c.standin(page, 's.access.events');
  check(reboots >= 1, `the device restarted: ${reboots}`);
  check(events.filter((e) => e.startsWith('disconnected input')).length >= 1 &&
            events.filter((e) => e.startsWith('connected input')).length >= 2,
        `ports vanished and came back: ${events}`);
  await c.screenshot(page, `web-completed-${model}.png`);
  await c.answer(page, 'ok');
  await c.until(page, `!document.getElementById('close').disabled`);
  check(!(await page.evaluate(leaving)), 'once the run has ended the page may be left');
  c.log.push(`completed after ${reboots} restarts`);
  // Closed and run again in the same page, the window finds the device up to date.
  await c.until(page, `!document.getElementById('close').disabled`);
  await page.evaluate(`document.getElementById('close').click()`);
  await c.until(page, `document.body.dataset.state === 'closed'`);
  await page.evaluate(`document.getElementById('again').click()`);
  const again = await c.box(page);
  check(again.text === 'Your firmware is up to date.', `the second run: ${JSON.stringify(again)}`);
  await c.answer(page, 'ok');
  return page;
}

// A fault ends in its numbered error with the recording offered; cleared, a rerun completes.
async function faultThenRerun(c, fault, code) {
  const page = await c.open(`?model=2&fault=${encodeURIComponent(fault)}`);
  const box = await update(c, page);
  check(box.code === String(code) && box.icon === 'error',
        `${fault} ends in ${code}: ${JSON.stringify(box)}`);
  check(box.recording, 'the session recording is offered after an error');
  const recording = await page.evaluate(
      `new TextDecoder().decode(Module.HEAPU8.subarray(Module._orsa_web_recording(),
                                 Module._orsa_web_recording() + Module._orsa_web_recording_length()))`);
  check(recording.split('\n').some((l) => l.includes('->')) && recording.split('\n').some((l) => l.includes('<-')),
        `the recording has both directions: ${recording.slice(0, 200)}`);
  if (code === 1011) await c.screenshot(page, 'web-error.png');
  await c.answer(page, 'ok');
  // The window finds the device again, left as the fault left it; without the fault the update
  // completes.
  await c.standin(page, 's.device._orsa_device_clear_faults()');
  const last = await update(c, page);
  check(last.text === 'Update is successfully completed.', `the rerun completes: ${JSON.stringify(last)}`);
  c.log.push(`${fault}: ${code}, then a clean rerun completed`);
}

const cases = {
  'model 2 complete update': (c) => completeUpdate(c, '2'),
  'model 1 complete update': (c) => completeUpdate(c, '1'),
  'a block not written ends in 1011, rerun completes': (c) => faultThenRerun(c, 'result:dsp:bulk-dump:2:100', 1011),
  'a refused erase ends in 1010, rerun completes': (c) => faultThenRerun(c, 'result:main:erase:2', 1010),
  'an unanswered checksum request ends in 1008, rerun completes':
      (c) => faultThenRerun(c, 'silence:dsp:checksum', 1008),
  'refused System Exclusive is said on the page': async (c) => {
    const page = await c.open('?midi=refuse');
    await c.until(page, `document.getElementById('notice').dataset.kind === 'refused'`);
    check(await page.evaluate(`document.getElementById('window').hidden`), 'no window without MIDI');
    await c.screenshot(page, 'web-refused.png');
  },
  'no Web MIDI is said on the page': async (c) => {
    const page = await c.open('?midi=none');
    await c.until(page, `document.getElementById('notice').dataset.kind === 'no-web-midi'`);
  },
  'the window closes at once while it searches': async (c) => {
    const page = await c.open('?device=off');
    const searching = await c.until(page, `(() => { const t = document.getElementById('c${kIds.status}')?.textContent;
        return (t === 'Connecting...' || t === 'Connect to ORSA70M/ORSA70MX.') && t; })()`);
    // The search's waits go on meanwhile; the window's Close is answered within them.
    await new Promise((r) => setTimeout(r, 3000));
    const pressed = Date.now();
    await page.evaluate(`document.getElementById('close').click()`);
    await c.until(page, `document.body.dataset.state === 'closed'`, 5000);
    c.log.push(`"${searching}", closed ${Date.now() - pressed} ms after the press`);
  },
  'a second tab is refused': async (c) => {
    const first = await c.open('?model=2');
    await c.until(first, `document.getElementById('c${kIds.status}')?.textContent === 'Ready for update.'`,
                  kUpdateLimitMs);
    const second = await c.open('?model=2');
    await c.until(second, `document.getElementById('notice').dataset.kind === 'second-tab'`);
    check(await second.evaluate(`!window.orsaStandin`), 'the second tab never asked for MIDI');
  },
  'fits a phone and 200 % zoom': async (c) => {
    // A phone: 360 CSS pixels across. 200 % zoom of a 1280 x 720 window: 640 x 360 CSS pixels.
    for (const [name, metrics] of [['phone', {width: 360, height: 740, scale: 2, mobile: true}],
                                   ['zoom-200', {width: 640, height: 360, scale: 2}]]) {
      const page = await c.open('?model=2', {...metrics, fresh: true});
      await c.until(page, `document.getElementById('c${kIds.status}')?.textContent === 'Ready for update.'`,
                    kUpdateLimitMs);
      const fit = await page.evaluate(`(() => {
          const r = document.getElementById('window').getBoundingClientRect();
          const font = parseFloat(getComputedStyle(document.getElementById('window')).fontSize);
          return {left: r.left, right: r.right, width: innerWidth, font}; })()`);
      check(fit.left >= 0 && fit.right <= fit.width, `${name}: the window fits: ${JSON.stringify(fit)}`);
      check(fit.font >= 11, `${name}: the text stays readable: ${JSON.stringify(fit)}`);
      await c.screenshot(page, `web-${name}.png`);
    }
  },
};

const {server, origin} = await serve({'/web/': join(build, 'web'), '/web-test/': join(build, 'web-test')});
const browser = Browser.launch(chromium);
let failed = 0;
const started = Date.now();
try {
  const version = await browser.send('Browser.getVersion');
  console.log(`browser: ${version.product}`);
  const chosen = Object.entries(cases).filter(([name]) => !only || name.includes(only));
  const results = await Promise.all(chosen.map(async ([name, run]) => {
    const c = new Case(browser, origin, name);
    const start = Date.now();
    try {
      await run(c);
      return {name, ok: true, ms: Date.now() - start, log: c.log};
    } catch (error) {
      return {name, ok: false, ms: Date.now() - start, log: c.log, error};
    } finally {
      await c.close().catch(() => {});
    }
  }));
  for (const r of results) {
    console.log(`${r.ok ? 'ok  ' : 'FAIL'} ${r.name} (${(r.ms / 1000).toFixed(1)} s)`);
    for (const line of r.log) console.log(`     ${line}`);
    if (!r.ok) {
      failed++;
      console.log(`     ${r.error.stack ?? r.error}`);
    }
  }
  if (chosen.length === 0) {
    console.log(`no case matches ${only}`);
    failed++;
  }
} catch (error) {
  console.log(`the browser tests could not run: ${error.stack ?? error}\n${browser.stderr}`);
  failed++;
} finally {
  await browser.close();
  server.close();
}
console.log(`${failed === 0 ? 'all passed' : `${failed} failed`} in ${((Date.now() - started) / 1000).toFixed(1)} s; screenshots in ${shotDir}`);
process.exit(failed === 0 ? 0 : 1);
