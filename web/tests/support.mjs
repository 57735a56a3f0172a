// What the page tests share: Debian's chromium driven by puppeteer-core, the site served on a free
// port of 127.0.0.1, the page's console, the game's state hook, touches through the DevTools protocol
// and a small PNG reader for looking at screenshots.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { inflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

const here = path.dirname(new URL(import.meta.url).pathname);
export const repository = path.resolve(here, '../..');

// The browser is Debian's, never one puppeteer would fetch: CHROMIUM names another binary.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // try the next name
    }
  }
  throw new Error('no chromium on PATH (apt-get install chromium, or set CHROMIUM)');
}

// A browser with a profile of its own (a folder of its own), so that each profile has its own
// IndexedDB, service worker and cache.
export async function launch(profile) {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=user-gesture-required'];
  // Chromium's sandbox refuses to start as root, and only as root is it left off.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromiumPath(), headless: true, args, userDataDir: profile });
}

export function temporaryFolder(name) {
  return mkdtempSync(path.join(tmpdir(), `convoy-${name}-`));
}

export function removeFolder(folder) {
  rmSync(folder, { recursive: true, force: true });
}

// serve.py on a free port (or the one given); resolves once it prints the address it listens on.
// With `link` ({ kbps, latencyMs }) the site is served behind a phone's link instead
// (bench/web_link.py, kbps 0 for an open one), and `sent` lists every answer as it goes out:
// { bytes, path }.
export function serve(site, port = 0, { link } = {}) {
  return new Promise((resolve, reject) => {
    const args = link
      ? [path.join(repository, 'bench/web_link.py'), site, '--kbps', String(link.kbps), '--latency-ms', String(link.latencyMs)]
      : [path.join(repository, 'web/tools/serve.py'), site];
    const server = spawn('python3', [...args, '--port', String(port)], { stdio: ['ignore', 'pipe', 'inherit'] });
    const sent = [];
    let text = '';
    let found = null;
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const lines = text.split('\n');
      text = lines.pop();
      for (const line of lines) {
        const answer = line.match(/^sent (\d+) (.*)$/);
        if (answer) sent.push({ bytes: Number(answer[1]), path: answer[2] });
        const address = !found && line.match(/http:\/\/[^ ]+:(\d+)\//);
        if (address) {
          found = { url: address[0], port: Number(address[1]), sent, stop: () => stopProcess(server) };
          resolve(found);
        }
      }
    });
    server.on('exit', (code) => reject(new Error(`the server ended (${code}) before it listened: ${text}`)));
  });
}

function stopProcess(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) {
      resolve();
      return;
    }
    child.once('exit', () => resolve());
    child.kill('SIGTERM');
  });
}

// A phone-shaped page that keeps what its console says.
export async function openPage(browser, { width = 540, height = 960 } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
  const consoleLines = [];
  page.on('console', (message) => consoleLines.push({ type: message.type(), text: message.text() }));
  page.on('pageerror', (error) => consoleLines.push({ type: 'pageerror', text: String(error) }));
  page.on('requestfailed', (request) => {
    const failure = request.failure();
    consoleLines.push({ type: 'requestfailed', text: `${request.url()} ${failure ? failure.errorText : ''}` });
  });
  return { page, consoleLines };
}

// Errors, and the browser's word on a WebGL call it refused: either is a fault of ours.
export function consoleErrors(lines) {
  return lines.filter((line) => line.type === 'error' || line.type === 'pageerror' || line.type === 'requestfailed' ||
    line.text.startsWith('WebGL:'));
}

export async function state(page) {
  return page.evaluate(() => (window.Module && Module.convoyState && Module._convoy_page_state ? Module.convoyState() : null));
}

// Polls the game's state until `test` holds; the game runs on the page's own frames meanwhile
// (only while its tab is in front: a browser gives a hidden tab no animation frames).
export async function waitForState(page, what, test, timeoutMs = 60000) {
  const started = Date.now();
  let last = null;
  while (Date.now() - started < timeoutMs) {
    try {
      last = await state(page);
    } catch {
      last = null; // the page is between documents
    }
    if (last && test(last)) return last;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`waited ${timeoutMs / 1000} s for ${what}; last state: ${JSON.stringify(last)}`);
}

export function button(s, name) {
  return s.buttons.find((b) => b.name === name);
}

// A button as a player taps it: once it has stopped sliding in, that is, in the same place over
// ten of the game's frames (however slowly they come), with nothing over it. The ad banner comes
// about a second after the start and lifts every menu above its strip; on a fast page ten frames
// pass before it, so a button counts as settled only once the banner has its strip.
export async function restingButton(page, name, timeoutMs = 60000) {
  await waitForState(page, 'the ad banner to take its strip', (x) => x.safeArea[1] > 0, timeoutMs);
  let seen = button(await waitForState(page, `the ${name}`, (x) => button(x, name), timeoutMs), name);
  let since = (await state(page)).frame;
  return button(await waitForState(page, `the ${name} at rest`, (x) => {
    const now = button(x, name);
    if (!now || !now.onTop) {
      since = x.frame;
      return false;
    }
    if (now.pageX !== seen.pageX || now.pageY !== seen.pageY) {
      seen = now;
      since = x.frame;
      return false;
    }
    return x.frame - since >= 10;
  }, timeoutMs), name);
}

// Touches as a phone sends them, through the DevTools protocol.
// One protocol session per page: a touch that starts in one session cannot move in another.
const sessions = new WeakMap();
export async function touch(page, type, x, y) {
  if (!sessions.has(page)) sessions.set(page, await page.createCDPSession());
  const points = type === 'touchEnd' ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await sessions.get(page).send('Input.dispatchTouchEvent', { type, touchPoints: points });
}

export async function tap(page, x, y) {
  await touch(page, 'touchStart', x, y);
  await touch(page, 'touchEnd', x, y);
}

// The RGBA pixels of a PNG as Chrome writes its screenshots (8 bits, RGB or RGBA, not interlaced).
export function readPng(buffer) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const compressed = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const kind = buffer.toString('latin1', at + 4, at + 8);
    const data = buffer.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error('readPng: only 8-bit, non-interlaced pictures');
      channels = { 2: 3, 6: 4 }[data[9]];
      if (!channels) throw new Error(`readPng: colour type ${data[9]} is not read here`);
    } else if (kind === 'IDAT') {
      compressed.push(data);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(compressed));
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? line[i - channels] : 0;
      const up = previous[i];
      const upLeft = i >= channels ? previous[i - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = left;
      else if (filter === 2) predictor = up;
      else if (filter === 3) predictor = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      line[i] = (line[i] + predictor) & 0xff;
    }
    for (let x = 0; x < width; ++x) {
      for (let c = 0; c < 4; ++c) pixels[(y * width + x) * 4 + c] = c < channels ? line[x * channels + c] : 255;
    }
    previous = line;
  }
  return { width, height, pixels };
}

// How much of a picture is one colour, and how many colours it has (in steps of 8 per channel).
export function colourSpread({ pixels }) {
  const counts = new Map();
  for (let i = 0; i < pixels.length; i += 4) {
    const key = ((pixels[i] >> 3) << 10) | ((pixels[i + 1] >> 3) << 5) | (pixels[i + 2] >> 3);
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  const total = pixels.length / 4;
  return { colours: counts.size, largestShare: Math.max(...counts.values()) / total };
}
