// Drives Debian's headless Chromium over its DevTools protocol for tests/e2e/browser.sh: opens the
// page at a phone's size, echoes the page's console, pictures the table once the pilot's game is in
// play, and ends with the pilot's summary line. A PROFILE folder is the browser's storage from one
// visit to the next (a reload); without it, every run is a first visit.
// Steps after PROFILE touch the page as a finger would and end the run without a summary line:
// `touch=TEXT@X,Y` touches (X, Y) a moment after the console says TEXT; `until=TEXT` ends the run
// as soon as it says TEXT.
//   node --experimental-websocket browser_driver.mjs URL SCREENSHOT.png WIDTHxHEIGHT TIMEOUT_S [PROFILE [STEP...]]
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [url, screenshot, size, timeoutText, kept, ...steps] = process.argv.slice(2);
const touches = steps.filter(step => step.startsWith('touch=')).map(step => {
  const [after, at] = step.slice('touch='.length).split('@');
  const [x, y] = at.split(',').map(Number);
  return { after, x, y, done: false };
});
const until = steps.find(step => step.startsWith('until='))?.slice('until='.length);
const [width, height] = size.split('x').map(Number);
const profile = kept || mkdtempSync(join(tmpdir(), 'durak-chromium-'));
// A kept profile still names the port of its last run.
rmSync(join(profile, 'DevToolsActivePort'), { force: true });
const flags = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync',
               `--user-data-dir=${profile}`, '--remote-debugging-port=0', `--window-size=${width},${height}`,
               'about:blank'];
if (process.getuid && process.getuid() === 0)
  flags.unshift('--no-sandbox');
const browser = spawn('chromium', flags, { stdio: ['ignore', 'ignore', 'pipe'] });
let browserLog = '';
browser.stderr.on('data', chunk => { browserLog += chunk; });

let socket = null;
let browserSocket = null;
async function finish(code, message) {
  if (message)
    console.log(message);
  if (code !== 0 && browserLog)
    console.log('chromium said:\n' + browserLog.split('\n').slice(-15).join('\n'));
  // Closed in order, so that what the page stored is on disk for the next visit.
  if (browserSocket && browserSocket.readyState === 1) {
    browserSocket.send(JSON.stringify({ id: 1, method: 'Browser.close' }));
    await new Promise(resolve => { browser.once('exit', resolve); setTimeout(resolve, 5000); });
  }
  browser.kill('SIGKILL');
  if (!kept)
    try { rmSync(profile, { recursive: true, force: true }); } catch (_) {}
  process.exit(code);
}
setTimeout(() => finish(1, `browser: no summary line within ${timeoutText} s`), Number(timeoutText) * 1000);

async function devtoolsPort() {
  const file = join(profile, 'DevToolsActivePort');
  for (let i = 0; i < 200; ++i) {
    if (existsSync(file)) {
      const [port] = readFileSync(file, 'utf8').split('\n');
      if (port)
        return Number(port);
    }
    await new Promise(resolve => setTimeout(resolve, 100));
  }
  finish(1, 'browser: chromium did not open its DevTools port');
}

const port = await devtoolsPort();
const version = await (await fetch(`http://127.0.0.1:${port}/json/version`)).json();
const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
const page = targets.find(target => target.type === 'page');
socket = new WebSocket(page.webSocketDebuggerUrl);
// The browser's own connection, for closing it in order.
browserSocket = new WebSocket(version.webSocketDebuggerUrl);
let nextId = 0;
const waiting = new Map();
function send(method, params = {}) {
  const id = ++nextId;
  socket.send(JSON.stringify({ id, method, params }));
  return new Promise(resolve => waiting.set(id, resolve));
}

// A finger's tap: down and, a moment later, up at the same place; the page's SDL takes it as a
// touch (not as a mouse), as on a phone.
async function touch(x, y) {
  await send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
  await new Promise(resolve => setTimeout(resolve, 80));
  await send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  console.log(`browser: touched ${x},${y}`);
}

let pictured = false;
async function picture() {
  const shot = await send('Page.captureScreenshot', { format: 'png' });
  writeFileSync(screenshot, Buffer.from(shot.result.data, 'base64'));
  console.log(`browser: the table pictured in ${screenshot}`);
}

socket.onmessage = async event => {
  const message = JSON.parse(event.data);
  if (message.id && waiting.has(message.id)) {
    waiting.get(message.id)(message);
    waiting.delete(message.id);
    return;
  }
  if (message.method === 'Runtime.exceptionThrown')
    console.log('page exception: ' + JSON.stringify(message.params.exceptionDetails.exception?.description ?? message.params.exceptionDetails.text));
  if (message.method !== 'Runtime.consoleAPICalled')
    return;
  const text = message.params.args.map(arg => arg.value ?? arg.description ?? '').join(' ');
  console.log('page: ' + text);
  if (!pictured && screenshot !== '-' && text.includes("the pilot's game is in play")) {
    pictured = true;
    // A moment later the cards are dealt and in their places.
    setTimeout(picture, 2500);
  }
  for (const step of touches)
    if (!step.done && text.includes(step.after)) {
      step.done = true;
      // The scene's first look passes (its panels slide in) before the finger comes.
      setTimeout(() => touch(step.x, step.y), 2500);
    }
  if (until && text.includes(until))
    setTimeout(() => finish(0, 'reached: ' + text), 500);
  if (text.startsWith('autoplay:')) {
    if (screenshot !== '-' && (!pictured || !existsSync(screenshot)))
      await picture();
    // The page writes its storage out every two seconds: give it the time.
    setTimeout(() => finish(0, 'summary: ' + text), 2500);
  }
};
socket.onopen = async () => {
  await send('Runtime.enable');
  await send('Page.enable');
  await send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
  if (touches.length)
    await send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
  await send('Page.navigate', { url });
};
