// Drives Debian's headless Chromium over its DevTools protocol for tests/e2e/browser.sh: opens the
// page at a phone's size, echoes the page's console, pictures the table once the pilot's game is in
// play, and ends with the pilot's summary line.
//   node --experimental-websocket browser_driver.mjs URL SCREENSHOT.png WIDTHxHEIGHT TIMEOUT_S
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [url, screenshot, size, timeoutText] = process.argv.slice(2);
const [width, height] = size.split('x').map(Number);
const profile = mkdtempSync(join(tmpdir(), 'durak-chromium-'));
const flags = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync',
               `--user-data-dir=${profile}`, '--remote-debugging-port=0', `--window-size=${width},${height}`,
               'about:blank'];
if (process.getuid && process.getuid() === 0)
  flags.unshift('--no-sandbox');
const browser = spawn('chromium', flags, { stdio: ['ignore', 'ignore', 'pipe'] });
let browserLog = '';
browser.stderr.on('data', chunk => { browserLog += chunk; });

function finish(code, message) {
  if (message)
    console.log(message);
  if (code !== 0 && browserLog)
    console.log('chromium said:\n' + browserLog.split('\n').slice(-15).join('\n'));
  browser.kill('SIGKILL');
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
const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
const page = targets.find(target => target.type === 'page');
const socket = new WebSocket(page.webSocketDebuggerUrl);
let nextId = 0;
const waiting = new Map();
function send(method, params = {}) {
  const id = ++nextId;
  socket.send(JSON.stringify({ id, method, params }));
  return new Promise(resolve => waiting.set(id, resolve));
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
  if (!pictured && text.includes("the pilot's game is in play")) {
    pictured = true;
    // A moment later the cards are dealt and in their places.
    setTimeout(picture, 2500);
  }
  if (text.startsWith('autoplay:')) {
    if (!pictured || !existsSync(screenshot))
      await picture();
    finish(0, 'summary: ' + text);
  }
};
socket.onopen = async () => {
  await send('Runtime.enable');
  await send('Page.enable');
  await send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
  await send('Page.navigate', { url });
};
