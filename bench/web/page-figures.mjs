// The page's figures in headless Chromium: the time from the start of loading to "Connecting...",
// the memory in use once connected and after a whole update, and the block rate of a whole
// model '2' update against the instant simulated device (read from the page's own session
// recording). Prints one JSON object.
//   node bench/web/page-figures.mjs BUILD_DIR
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {Browser, Page} from '../../tests/web/cdp.mjs';
import {serve} from '../../tests/web/server.mjs';
import {blockRate} from './BlockRate.mjs';

const build = process.argv[2] ?? 'build/web';
const {server, origin} = await serve({'/web/': join(build, 'web'), '/web-test/': join(build, 'web-test')});
const browser = Browser.launch(process.env.ORSA_CHROMIUM ?? '/usr/bin/chromium');

async function until(page, expression, limit = 180000) {
  const end = Date.now() + limit;
  while (Date.now() < end) {
    const value = await page.evaluate(expression).catch(() => null);
    if (value) return value;
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error(`waited for ${expression}`);
}

async function memory(page) {
  const {metrics} = await page.send('Performance.getMetrics');
  const metric = (name) => metrics.find((m) => m.name === name)?.value ?? 0;
  return {jsHeapMB: +(metric('JSHeapUsedSize') / 1048576).toFixed(1),
          wasmMemoryMB: +((await page.evaluate('Module.HEAPU8.length')) / 1048576).toFixed(1)};
}

try {
  const {targetId} = await browser.send('Target.createTarget', {url: 'about:blank'});
  const {sessionId} = await browser.send('Target.attachToTarget', {targetId, flatten: true});
  const page = new Page(browser, sessionId, targetId);
  await page.send('Page.enable');
  await page.send('Runtime.enable');
  await page.send('Performance.enable');
  await page.send('Page.addScriptToEvaluateOnNewDocument', {source:
      readFileSync(join(build, 'web-test', 'midi-standin.js'), 'utf8') +
      `;new MutationObserver(() => { const s = document.getElementById('c1007');
         if (s && s.textContent === 'Connecting...' && !window.orsaConnectingAt)
           window.orsaConnectingAt = performance.now(); })
         .observe(document, {subtree: true, childList: true, characterData: true});`});
  await page.send('Page.navigate', {url: `${origin}/web/?model=2`});
  const connectingMs = await until(page, 'window.orsaConnectingAt');
  await until(page, `document.getElementById('c1007')?.textContent === 'Ready for update.'`);
  const connected = await memory(page);
  const started = Date.now();
  await page.evaluate(`document.getElementById('c1').click()`);
  await until(page, `document.getElementById('box').open && document.getElementById('box-text').textContent`);
  const updateSeconds = (Date.now() - started) / 1000;
  const updated = await memory(page);
  const recording = await page.evaluate(
      `new TextDecoder().decode(Module.HEAPU8.subarray(Module._orsa_web_recording(),
                                 Module._orsa_web_recording() + Module._orsa_web_recording_length()))`);
  const rate = blockRate(recording);
  console.log(JSON.stringify({connectingMs: +connectingMs.toFixed(0), connected, updated,
                              updateSeconds, blocks: rate.blocks,
                              blockSeconds: +rate.seconds.toFixed(2),
                              blocksPerSecond: Math.round(rate.perSecond)}));
} finally {
  await browser.close();
  server.close();
}
