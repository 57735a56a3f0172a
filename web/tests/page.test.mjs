// The browser build as a player meets it, in Debian's headless chromium:
//   node page.test.mjs --site DIR --native PATH [--shots DIR] [--only TEXT]
// --site is the built site (build/web/site), --native the desktop program whose autopilot lines
// the page must match, --shots where the screenshots are left for a person to look at, --only runs
// the tests whose name holds TEXT.
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import {
  button, colourSpread, consoleErrors, launch, openPage, readPng, removeFolder, restingButton, serve, state, tap,
  temporaryFolder, touch, waitForState,
} from './support.mjs';

const { values: options } = parseArgs({
  options: { site: { type: 'string' }, native: { type: 'string' }, shots: { type: 'string' }, only: { type: 'string' } },
});
if (!options.site || !options.native) {
  console.error('page.test: usage: node page.test.mjs --site DIR --native PATH [--shots DIR]');
  process.exit(2);
}
const shots = options.shots || temporaryFolder('shots');
mkdirSync(shots, { recursive: true });

const tests = [];
function test(name, body) {
  if (!options.only || name.includes(options.only)) tests.push({ name, body });
}
function check(condition, message) {
  if (!condition) throw new Error(message);
}

function nativeLines(args) {
  const data = temporaryFolder('native');
  try {
    const out = execFileSync(options.native, [...args, '--data-dir', data], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    return out.split('\n').filter((line) => line.length > 0);
  } finally {
    removeFolder(data);
  }
}

// A page that is closed whatever happens in `body`: a page left open would hold the data folder.
async function withPage(browser, body) {
  const opened = await openPage(browser);
  try {
    return await body(opened);
  } finally {
    await opened.page.close().catch(() => {});
  }
}

// A browser on a cold profile of its own, closed and removed whatever happens in `body`.
async function withFreshBrowser(name, body) {
  const profile = temporaryFolder(`profile-${name}`);
  const browser = await launch(profile);
  try {
    return await body(browser);
  } finally {
    await browser.close();
    removeFolder(profile);
  }
}

async function exited(page, timeoutMs) {
  await page.waitForFunction(() => window.convoyExitCode !== undefined, { timeout: timeoutMs, polling: 250 });
  return page.evaluate(() => ({ code: window.convoyExitCode, lines: window.convoyLines }));
}

async function saved(page) {
  await page.evaluate(() => Module.convoyStorage.saved());
}

async function screenshot(page, name) {
  const png = await page.screenshot({ type: 'png' });
  writeFileSync(path.join(shots, name), png);
  return readPng(png);
}

const server = await serve(options.site);
const profileA = temporaryFolder('profile-a');
const profileB = temporaryFolder('profile-b');
const browserA = await launch(profileA);

test('the autopilot from the address wins the same levels with the same lines as the desktop game', async () => {
  const expected = nativeLines(['--headless', '--autopilot', '--levels', '2', '--seed', '3']);
  check(expected.length === 2, `the desktop game printed ${JSON.stringify(expected)}`);
  await withPage(browserA, async ({ page, consoleLines }) => {
    await page.goto(server.url + '?autopilot=1&levels=2&seed=3');
    const { code, lines } = await exited(page, 300000);
    check(code === 0, `the page's game ended with ${code}`);
    check(JSON.stringify(lines) === JSON.stringify(expected),
      `page: ${JSON.stringify(lines)}\ndesktop: ${JSON.stringify(expected)}`);
    check(consoleErrors(consoleLines).length === 0, `console: ${JSON.stringify(consoleErrors(consoleLines))}`);
    await saved(page);
  });
});

test('a reload after those two wins starts at level 3: IndexedDB kept them', async () => {
  await withPage(browserA, async ({ page }) => {
    await page.goto(server.url);
    const s = await waitForState(page, 'the start menu', (x) => button(x, 'PlayButton'));
    check(s.storedLevel === 3, `stored level ${s.storedLevel}`);
    check(!button(s, 'AcceptButton'), 'the consent form shows again though it was answered');
    await page.reload();
    const play = await restingButton(page, 'PlayButton');
    await tap(page, play.pageX, play.pageY);
    await waitForState(page, 'Level3 with its car', (x) => x.scenes.includes('Level3') && x.car);
  });
});

// With Web Locks (a secure context) and, where a page has none (plain http to another machine),
// through messages between the tabs.
for (const { how, withoutLocks } of [{ how: 'by a lock', withoutLocks: false }, { how: 'by messages', withoutLocks: true }]) {
  test(`a second tab waits, saying why, and starts once the first one closes (${how})`, async () => {
    await withPage(browserA, async (second) => {
      if (withoutLocks) await hideLocks(second.page);
      await withPage(browserA, async (first) => {
        if (withoutLocks) await hideLocks(first.page);
        await first.page.goto(server.url);
        await waitForState(first.page, 'the game in the first tab', (x) => button(x, 'PlayButton'));
        await second.page.goto(server.url);
        await second.page.waitForFunction(
          () => !document.getElementById('message').hidden && /another tab/.test(document.getElementById('message-text').textContent),
          { timeout: 30000, polling: 250 });
        check((await state(second.page)) === null, 'the second tab started a game of its own');
      });
      await second.page.bringToFront();
      await waitForState(second.page, 'the game in the second tab once the first closed', (x) => button(x, 'PlayButton'));
    });
  });
}

// The start menu's notice line, read by the player: the text, at least 12 CSS pixels tall.
async function noticeSays(page, pattern) {
  const s = await waitForState(page, `the start menu's notice ${pattern}`, (x) => x.notice && pattern.test(x.notice.text), 30000);
  check(s.notice.cssSize >= 12, `the notice is drawn ${s.notice.cssSize} CSS px tall: ${s.notice.text}`);
  return s.notice;
}
// No notice for the first second of the start menu (the page has told the game all it knows by
// its first frame).
async function noNotice(page, why) {
  const menu = await waitForState(page, 'the start menu', (x) => button(x, 'PlayButton'));
  const later = await waitForState(page, 'a second of the start menu', (x) => x.frame > menu.frame + 60);
  check(!later.notice, `${why}: ${JSON.stringify(later.notice)}`);
}

const hideLocks = (page) => page.evaluateOnNewDocument(() => Object.defineProperty(navigator, 'locks', { value: undefined }));
const messageSays = (page, pattern) => page.waitForFunction((source) =>
  !document.getElementById('message').hidden && new RegExp(source).test(document.getElementById('message-text').textContent),
{ timeout: 30000, polling: 250 }, pattern.source);

test('without Web Locks a first tab busy for seconds keeps the folder, and "Play here" takes it over once its game is saved', async () => {
  await withPage(browserA, async (second) => {
    await hideLocks(second.page);
    await withPage(browserA, async (first) => {
      await hideLocks(first.page);
      await first.page.goto(server.url);
      await waitForState(first.page, 'the game in the first tab', (x) => button(x, 'PlayButton'));
      // The first tab's thread is busy while the second one starts.
      const busy = first.page.evaluate(() => {
        const until = performance.now() + 3000;
        while (performance.now() < until) { /* busy */ }
      });
      await second.page.goto(server.url);
      await messageSays(second.page, /another tab/);
      await busy;
      await new Promise((resolve) => setTimeout(resolve, 1500));
      check((await state(second.page)) === null, 'the second tab started a game of its own beside a busy first tab');
      check(await second.page.evaluate(() => document.getElementById('message-action').textContent === 'Play here'),
        'the waiting tab offers no "Play here"');

      await second.page.bringToFront();
      await second.page.click('#message-action');
      await messageSays(first.page, /playing in another tab/);
      await waitForState(second.page, 'the game in the second tab after "Play here"', (x) => button(x, 'PlayButton'));
      await first.page.bringToFront();
      const stopped = (await state(first.page)).frame;
      await new Promise((resolve) => setTimeout(resolve, 1000));
      check((await state(first.page)).frame === stopped, 'the first tab still runs its game after handing it over');
    });
  });
});

test('a damaged record in IndexedDB is put aside, the player is told once, and later wins are kept', async () => {
  const profile = temporaryFolder('profile-damaged');
  const browser = await launch(profile);
  try {
    await withPage(browser, async ({ page }) => {
      await page.goto(server.url + '?autopilot=1&levels=1&seed=3');
      await exited(page, 300000);
      await saved(page);
      await page.evaluate(() => new Promise((resolve, reject) => {
        const open = indexedDB.open('/data', 21);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const transaction = open.result.transaction(['FILE_DATA'], 'readwrite');
          const store = transaction.objectStore('FILE_DATA');
          store.put({ timestamp: new Date(), mode: 33188, contents: 'not bytes' }, '/data/convoy/words.bin');
          store.put({ timestamp: new Date(), contents: new Uint8Array([1, 2, 3]) }, '/data/convoy/no-mode.bin');
          transaction.oncomplete = () => { open.result.close(); resolve(); };
          transaction.onerror = () => reject(transaction.error);
        };
      }));
      await page.goto(server.url);
      const s = await waitForState(page, 'the start menu over the damaged folder', (x) => button(x, 'PlayButton'));
      check(s.storedLevel === 2, `the won level was lost with the damaged records: stored level ${s.storedLevel}`);
      await noticeSays(page, /put aside/);
      const aside = await page.evaluate(() => new Promise((resolve) => {
        const open = indexedDB.open('/data', 21);
        open.onsuccess = () => {
          const keys = open.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').getAllKeys();
          keys.onsuccess = () => resolve(keys.result.filter((k) => k.startsWith('damaged ')).length);
        };
      }));
      check(aside === 2, `${aside} records put aside`);

      await page.goto(server.url + '?autopilot=1&levels=1&seed=4');
      await exited(page, 300000);
      await saved(page);
      await page.goto(server.url);
      const after = await waitForState(page, 'the start menu after one more win', (x) => button(x, 'PlayButton'));
      check(after.storedLevel === 3, `a win after the repair was not kept: stored level ${after.storedLevel}`);
      await noNotice(page, 'the player is told again on the next visit');

      // A damaged settings file: the game moves it aside, and the player hears of it once.
      await page.evaluate(() => new Promise((resolve, reject) => {
        const open = indexedDB.open('/data', 21);
        open.onsuccess = () => {
          const transaction = open.result.transaction(['FILE_DATA'], 'readwrite');
          transaction.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33188, contents: new TextEncoder().encode('not a database') },
            '/data/convoy/settings.db');
          transaction.oncomplete = () => { open.result.close(); resolve(); };
          transaction.onerror = () => reject(transaction.error);
        };
      }));
      await page.reload();
      await waitForState(page, 'the start menu over a damaged settings file', (x) => button(x, 'PlayButton'));
      await noticeSays(page, /could not be read/);
      await saved(page);
      await page.reload();
      await waitForState(page, 'the start menu once more', (x) => button(x, 'PlayButton'));
      await noNotice(page, 'the damaged settings file is told of again');
    });
  } finally {
    await browser.close();
    removeFolder(profile);
  }
});

test('the debug keys and the level picker are there only with ?debug=1', async () => {
  await withPage(browserA, async ({ page }) => {
    for (const debug of [false, true]) {
      await page.goto(server.url + (debug ? '?debug=1' : ''));
      const menu = await waitForState(page, 'the start menu', (x) => button(x, 'PlayButton') && x.safeArea[1] > 0);
      check(!!button(menu, 'IncreaseLevelButton') === debug, `the level picker ${debug ? 'is missing' : 'shows'} (debug ${debug})`);
      const level = await playALevel(page);
      await page.keyboard.press('KeyW');
      if (debug) {
        await waitForState(page, 'W to win the level', (x) => x.storedLevel === level.storedLevel + 1, 20000);
      } else {
        const later = await waitForState(page, 'a second of play', (x) => x.frame > level.frame + 60);
        check(later.storedLevel === level.storedLevel, `W won the level without ?debug=1: ${level.storedLevel} -> ${later.storedLevel}`);
      }
    }
  });
});

// From the start menu into a level, past the consent form if this profile has not answered it.
async function playALevel(page) {
  // The consent form, where it comes, is up by the time the banner takes its strip.
  const menu = await waitForState(page, 'the start menu and its banner', (x) => button(x, 'PlayButton') && x.safeArea[1] > 0);
  if (button(menu, 'AcceptButton')) {
    const accept = await restingButton(page, 'AcceptButton');
    await tap(page, accept.pageX, accept.pageY);
    await waitForState(page, 'the consent form to close', (x) => !button(x, 'AcceptButton'), 10000);
  }
  const play = await restingButton(page, 'PlayButton');
  await tap(page, play.pageX, play.pageY);
  return waitForState(page, 'a level under way', (x) => x.car && x.car.z > 3);
}

// A button a player can see: on the canvas, with nothing over it (a menu slid away keeps its
// buttons beside the screen).
function shown(s, name) {
  const b = button(s, name);
  return b && b.onTop && b.pageX > 0 && b.pageX < s.canvas.cssWidth && b.pageY > 0 && b.pageY < s.canvas.cssHeight ? b : null;
}

test('a hidden page, a blurred window and a page put away pause the game, silent, and the pause menu waits on return; arrow keys steer', async () => {
  await withPage(browserA, async ({ page }) => {
    await page.goto(server.url);
    await playALevel(page);
    const away = {
      hidden: () => {
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        Object.defineProperty(document, 'hidden', { value: true, configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      },
      blurred: () => window.dispatchEvent(new FocusEvent('blur')),
      'put away': () => window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true })),
    };
    const back = () => {
      delete document.visibilityState;
      delete document.hidden;
      document.dispatchEvent(new Event('visibilitychange'));
      window.dispatchEvent(new PageTransitionEvent('pageshow', { persisted: true }));
      window.dispatchEvent(new FocusEvent('focus'));
    };
    for (const [how, leave] of Object.entries(away)) {
      await waitForState(page, 'the level running', (x) => x.car && !shown(x, 'ResumeButton'));
      await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', { timeout: 10000, polling: 100 });
      await page.evaluate(leave);
      if (how !== 'blurred') {
        await page.waitForFunction(() => Module.SDL2.audioContext.state !== 'running', { timeout: 5000, polling: 50 })
          .catch(() => { throw new Error(`the sound plays on once the page is ${how}`); });
      }
      await page.evaluate(back);
      const paused = await waitForState(page, `the pause menu once the page was ${how}`, (x) => shown(x, 'ResumeButton'), 10000);
      const later = await waitForState(page, 'a few frames more', (x) => x.frame > paused.frame + 20);
      check(shown(later, 'ResumeButton') && Math.abs(later.car.z - paused.car.z) < 0.01,
        `back from ${how}: the car went on from z ${paused.car.z} to ${later.car.z}`);
      const resume = await restingButton(page, 'ResumeButton');
      await tap(page, resume.pageX, resume.pageY);
    }
    for (const [key, sign] of [['ArrowRight', 1], ['ArrowLeft', -1]]) {
      const from = (await waitForState(page, 'the level running', (x) => x.car && !shown(x, 'ResumeButton'))).car.x;
      await page.keyboard.down(key);
      const moved = await waitForState(page, `${key} to steer`, (x) => x.car && sign * (x.car.x - from) > 0.5, 10000);
      await page.keyboard.up(key);
      check(sign * (moved.car.x - from) > 0.5, `${key} moved the car from x ${from} to ${moved.car.x}`);
    }
  });
});

test('a lost WebGL context is given back and the canvas draws the level again', async () => {
  await withPage(browserA, async ({ page, consoleLines }) => {
    await page.goto(server.url);
    await playALevel(page);
    await page.evaluate(() => {
      const lose = Module.canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
      window.convoyLoseContext = lose;
      lose.loseContext();
    });
    const lost = await waitForState(page, 'frames while the context is lost', (x) => x.frame > 0);
    await waitForState(page, 'frames while the context is lost', (x) => x.frame > lost.frame + 10);
    const from = consoleLines.length;
    await page.evaluate(() => window.convoyLoseContext.restoreContext());
    await page.waitForFunction(() => !Module.canvas.getContext('webgl2').isContextLost(), { timeout: 10000, polling: 100 });
    const back = await waitForState(page, 'the pause menu over the level again', (x) => button(x, 'ResumeButton'), 20000);
    await waitForState(page, 'frames drawn with the new context', (x) => x.frame > back.frame + 10);
    const picture = colourSpread(await screenshot(page, 'context-restored.png'));
    check(picture.colours >= 40 && picture.largestShare < 0.6,
      `after the restore the picture has ${picture.colours} colours, ${Math.round(picture.largestShare * 100)} % of it one colour`);
    const errors = consoleErrors(consoleLines.slice(from));
    check(errors.length === 0, `console after the restore: ${JSON.stringify(errors.slice(0, 5))}`);
  });
});

test('a first visit in another profile: a clean console, the consent form, ACCEPT ALL and PLAY start Level1, a finger steers, the picture is real', async () => {
  const browser = await launch(profileB);
  try {
    const { page, consoleLines } = await openPage(browser);
    await page.evaluateOnNewDocument(() => {
      window.convoyVibrations = [];
      navigator.vibrate = (pattern) => {
        window.convoyVibrations.push(pattern);
        return true;
      };
    });
    await page.goto(server.url);
    let s = await waitForState(page, 'the consent form', (x) => button(x, 'AcceptButton'));
    check(s.storedLevel === 1, `a fresh profile starts at level ${s.storedLevel}`);
    await screenshot(page, 'consent.png');

    const accept = await restingButton(page, 'AcceptButton');
    await tap(page, accept.pageX, accept.pageY);
    s = await waitForState(page, 'the consent form to close', (x) => !button(x, 'AcceptButton'));
    check(await page.evaluate(() => Module.SDL2.audioContext.state) === 'running', 'no sound after the first tap');

    const play = await restingButton(page, 'PlayButton');
    await tap(page, play.pageX, play.pageY);
    s = await waitForState(page, 'Level1 with its car', (x) => x.scenes.includes('Level1') && x.car);

    // A quarter of the screen's width to the right, held: the car follows sideways.
    const y = s.canvas.cssHeight * 0.7;
    const x0 = s.canvas.cssWidth * 0.4;
    const before = (await waitForState(page, 'the car driving', (x) => x.car && x.car.z > s.car.z + 0.5)).car;
    await touch(page, 'touchStart', x0, y);
    for (let step = 1; step <= 10; ++step) {
      await touch(page, 'touchMove', x0 + (s.canvas.cssWidth / 4) * (step / 10), y);
      await new Promise((resolve) => setTimeout(resolve, 30));
    }
    const moved = await waitForState(page, 'the car to move sideways', (x) => x.car && Math.abs(x.car.x - before.x) > 0.5, 10000);
    await touch(page, 'touchEnd', x0 + s.canvas.cssWidth / 4, y);
    check(moved.car.x > before.x, `dragged right, the car went from x ${before.x} to ${moved.car.x}`);
    check(await page.evaluate(() => window.scrollX === 0 && window.scrollY === 0), 'the drag scrolled the page');
    check(await page.evaluate(() => !document.dispatchEvent(new MouseEvent('contextmenu', { cancelable: true }))),
      'a long press would open the context menu');

    // The mouse steers the same way: a drag to the left.
    const mouseFrom = (await state(page)).car;
    await page.mouse.move(x0 + s.canvas.cssWidth / 4, y);
    await page.mouse.down();
    for (let step = 1; step <= 10; ++step) {
      await page.mouse.move(x0 + s.canvas.cssWidth / 4 - (s.canvas.cssWidth / 3) * (step / 10), y);
      await new Promise((resolve) => setTimeout(resolve, 30));
    }
    const mouseMoved = await waitForState(page, 'the car to follow the mouse', (x) => x.car && x.car.x < mouseFrom.x - 0.5, 10000);
    await page.mouse.up();
    check(mouseMoved.car.x < mouseFrom.x, `dragged left, the car went from x ${mouseFrom.x} to ${mouseMoved.car.x}`);

    const picture = colourSpread(await screenshot(page, 'level.png'));
    check(picture.colours >= 40 && picture.largestShare < 0.6,
      `the level's picture has ${picture.colours} colours, ${Math.round(picture.largestShare * 100)} % of it one colour`);
    // Haptics are on by default: the first pickup or knock vibrates the phone.
    await page.waitForFunction(() => window.convoyVibrations.length > 0, { timeout: 30000, polling: 250 });
    check(consoleErrors(consoleLines).length === 0, `console: ${JSON.stringify(consoleErrors(consoleLines))}`);
    await page.close();
  } finally {
    await browser.close();
  }
});

test('the canvas fills the page at the device pixel ratio, capped, and a rotation reaches the game', async () => {
  await withPage(browserA, async ({ page }) => {
    // A phone at three device pixels to the CSS pixel: more pixels than the 1080 x 1920 reference area.
    const expectSize = (width, height, ratio) => {
      const used = Math.min(ratio, Math.sqrt((1080 * 1920) / (width * height)));
      return [Math.round(width * used), Math.round(height * used)];
    };
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
    await page.goto(server.url);
    const upright = expectSize(390, 844, 3);
    let s = await waitForState(page, 'the start menu on a tall phone',
      (x) => button(x, 'PlayButton') && x.screen[0] === upright[0] && x.screen[1] === upright[1], 30000);
    check(s.canvas.width === upright[0] && s.canvas.height === upright[1], `canvas ${s.canvas.width} x ${s.canvas.height}`);
    check(s.canvas.cssWidth === 390 && s.canvas.cssHeight === 844, `the canvas covers ${s.canvas.cssWidth} x ${s.canvas.cssHeight} of the page`);

    await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, hasTouch: true, isMobile: true, isLandscape: true });
    const turned = expectSize(844, 390, 3);
    s = await waitForState(page, 'the game to follow the rotation',
      (x) => x.screen[0] === turned[0] && x.screen[1] === turned[1] && x.canvas.width === turned[0], 30000);
    const play = button(s, 'PlayButton');
    check(play && play.pageX > 0 && play.pageX < 844 && play.pageY > 0 && play.pageY < 390,
      `PLAY is at ${play && play.pageX}, ${play && play.pageY} on an 844 x 390 page`);
  });
});

// From the smallest phone to a full-HD window, upright and turned, with a notch and a home bar
// where a phone has them (CSS pixels, as env(safe-area-inset-*) gives them).
const viewports = [
  { width: 320, height: 568, ratio: 2 },
  { width: 568, height: 320, ratio: 2 },
  { width: 390, height: 844, ratio: 3, insets: { top: 47, bottom: 34 } },
  { width: 412, height: 915, ratio: 2.625 },
  { width: 915, height: 412, ratio: 2.625, insets: { left: 47, right: 47, bottom: 21 } },
  { width: 1280, height: 720, ratio: 1 },
  { width: 1024, height: 768, ratio: 2 },
  { width: 1920, height: 1080, ratio: 1 },
];

// Every control the menu shows now is a fingertip's size (44 x 44 CSS pixels at least), lies inside
// the safe area (clear of the insets and of the banner's strip), and no text on the screen is
// smaller than 12 CSS pixels. `names` are the controls this menu must show.
function expectFits(s, view, menu, names) {
  const where = `${view.width} x ${view.height}, ${menu}`;
  const sx = s.canvas.cssWidth / s.canvas.width;
  const sy = s.canvas.cssHeight / s.canvas.height;
  const [x, y, w, h] = s.safeArea;
  const safe = { left: x * sx, top: (s.canvas.height - y - h) * sy, right: (x + w) * sx, bottom: (s.canvas.height - y) * sy };
  const insets = { left: 0, top: 0, right: 0, bottom: 0, ...view.insets };
  check(safe.left >= insets.left - 0.5 && safe.top >= insets.top - 0.5 && safe.right <= view.width - insets.right + 0.5 &&
    safe.bottom <= view.height - insets.bottom + 0.5, `${where}: the safe area ${JSON.stringify(safe)} ignores the insets`);
  check(safe.bottom < view.height - 1, `${where}: the banner's strip is not kept`);
  const controls = s.controls.filter((c) => c.onTop && c.pageLeft < view.width && c.pageLeft + c.cssWidth > 0 &&
    c.pageTop < view.height && c.pageTop + c.cssHeight > 0);
  for (const name of names) check(controls.some((c) => c.name === name), `${where}: ${name} is not there to tap`);
  for (const c of controls) {
    check(c.cssWidth >= 44 - 0.01 && c.cssHeight >= 44 - 0.01,
      `${where}: ${c.name} is ${c.cssWidth.toFixed(1)} x ${c.cssHeight.toFixed(1)} CSS pixels`);
    check(c.pageLeft >= safe.left - 0.5 && c.pageTop >= safe.top - 0.5 && c.pageLeft + c.cssWidth <= safe.right + 0.5 &&
      c.pageTop + c.cssHeight <= safe.bottom + 0.5, `${where}: ${c.name} reaches out of the safe area`);
  }
  check(s.smallestText && s.smallestText.cssSize >= 12 - 0.01,
    `${where}: "${s.smallestText && s.smallestText.text}" is ${s.smallestText && s.smallestText.cssSize.toFixed(1)} CSS pixels high`);
}

// A control on the screen with nothing over it (a menu slid away keeps its buttons beside the screen).
function control(s, name) {
  return s.controls.find((c) => c.name === name && c.onTop && c.pageLeft < s.canvas.cssWidth && c.pageLeft + c.cssWidth > 0 &&
    c.pageTop < s.canvas.cssHeight && c.pageTop + c.cssHeight > 0);
}

// A control that has stopped moving (ten of the game's frames in one place), tapped in its middle.
async function tapControl(page, name) {
  let seen = null;
  let since = 0;
  const s = await waitForState(page, `${name} at rest`, (x) => {
    const now = control(x, name);
    if (!now || !seen || now.pageLeft !== seen.pageLeft || now.pageTop !== seen.pageTop) {
      seen = now;
      since = x.frame;
      return false;
    }
    return x.frame - since >= 10;
  }, 30000);
  const c = control(s, name);
  await tap(page, c.pageLeft + c.cssWidth / 2, c.pageTop + c.cssHeight / 2);
}

async function atRest(page, what, names) {
  let seen = '';
  let since = 0;
  return waitForState(page, what, (x) => {
    const found = names.map((name) => control(x, name));
    if (found.some((c) => !c)) return false;
    const now = JSON.stringify(found.map((c) => [c.pageLeft, c.pageTop]));
    if (now !== seen) {
      seen = now;
      since = x.frame;
      return false;
    }
    return x.frame - since >= 10 && x.safeArea[1] > 0;
  }, 60000);
}

test('at every viewport, with its notch, every control of every menu is a fingertip\'s size inside the safe area, every text readable, and the consent form never moves once tappable', async () => {
  for (const view of viewports) {
    const context = await browserA.createBrowserContext();
    try {
      const page = await context.newPage();
      await page.setViewport({ width: view.width, height: view.height, deviceScaleFactor: view.ratio, hasTouch: true,
        isMobile: view.width < 1000, isLandscape: view.width > view.height });
      if (view.insets) {
        const cdp = await page.createCDPSession();
        await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 0, left: 0, bottom: 0, right: 0, ...view.insets } });
      }
      await page.goto(server.url + '?debug=1');
      const tag = `${view.width}x${view.height}`;

      // From the first frame ACCEPT ALL can be tapped until well after the banner came, the form
      // stays where it was.
      let first = null;
      const consent = await waitForState(page, 'the consent form and a second after the banner', (x) => {
        const now = ['AcceptButton', 'ChooseButton'].map((name) => control(x, name));
        if (now.some((c) => !c)) return false;
        if (!first) first = { frame: x.frame, at: now };
        for (let i = 0; i < now.length; ++i) {
          check(Math.abs(now[i].pageLeft - first.at[i].pageLeft) < 0.5 && Math.abs(now[i].pageTop - first.at[i].pageTop) < 0.5,
            `${tag}: ${now[i].name} moved from ${first.at[i].pageTop} to ${now[i].pageTop} after it could be tapped`);
        }
        return x.safeArea[1] > 0 && x.frame - first.frame > 60;
      });
      expectFits(consent, view, 'the consent form', ['AcceptButton', 'ChooseButton']);
      await screenshot(page, `fit-${tag}-consent.png`);

      await tapControl(page, 'ChooseButton');
      const switches = ['AnalyticsRow Switch', 'AdvertisingRow Switch', 'DoneButton'];
      expectFits(await atRest(page, 'the data settings', switches), view, 'the data settings', switches);
      await screenshot(page, `fit-${tag}-settings.png`);
      await tapControl(page, 'AnalyticsRow Switch');
      await tapControl(page, 'DoneButton');
      expectFits(await atRest(page, 'the tracking question', ['KeepButton', 'AllowButton']), view, 'the tracking question',
        ['KeepButton', 'AllowButton']);
      await tapControl(page, 'AllowButton');

      const startMenu = ['PlayButton', 'GarageButton', 'PrivacyButton', 'SoundToggle', 'VibrationToggle', 'DecreaseLevelButton',
        'IncreaseLevelButton', 'ResetProgressButton'];
      expectFits(await atRest(page, 'the start menu', startMenu), view, 'the start menu', startMenu);
      await screenshot(page, `fit-${tag}-start.png`);
      const fullscreen = await page.evaluate(() => {
        const b = document.getElementById('fullscreen');
        if (!b || b.hidden) return null;
        const r = b.getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      });
      if (fullscreen) {
        check(fullscreen.right - fullscreen.left >= 44 && fullscreen.bottom - fullscreen.top >= 44, `${tag}: the full-screen button is smaller than a fingertip`);
        const s = await state(page);
        for (const c of s.controls.filter((x) => x.onTop)) {
          const apart = c.pageLeft >= fullscreen.right || c.pageLeft + c.cssWidth <= fullscreen.left ||
            c.pageTop >= fullscreen.bottom || c.pageTop + c.cssHeight <= fullscreen.top;
          check(apart, `${tag}: ${c.name} lies under the full-screen button`);
        }
      }

      await tapControl(page, 'PlayButton');
      const hud = await waitForState(page, 'a level under way', (x) => x.car && x.car.z > 3 && control(x, 'PauseButton'));
      expectFits(hud, view, 'the level', ['PauseButton', 'RestartButton']);
      await page.keyboard.press('KeyP');
      expectFits(await atRest(page, 'the pause menu', ['ResumeButton', 'MainMenuButton']), view, 'the pause menu',
        ['ResumeButton', 'MainMenuButton']);
      await tapControl(page, 'ResumeButton');
      await waitForState(page, 'the pause menu to go', (x) => !control(x, 'ResumeButton'));
      await page.keyboard.press('KeyW');
      expectFits(await atRest(page, 'the win card', ['NextLevelButton']), view, 'the win card', ['NextLevelButton']);
      await screenshot(page, `fit-${tag}-win.png`);
      await tapControl(page, 'NextLevelButton');
      await waitForState(page, 'the next level', (x) => x.car && x.car.z > 3 && control(x, 'PauseButton'));
      await page.keyboard.press('KeyD');
      expectFits(await atRest(page, 'the fail card', ['TryAgainButton']), view, 'the fail card', ['TryAgainButton']);
      await screenshot(page, `fit-${tag}-fail.png`);

      // Through the pause menu to the start menu, in the same page (a reload would drop the
      // emulated insets), and into the garage.
      await tapControl(page, 'TryAgainButton');
      await waitForState(page, 'the level again', (x) => control(x, 'PauseButton') && !control(x, 'TryAgainButton'));
      await page.keyboard.press('KeyP');
      await tapControl(page, 'MainMenuButton');
      await tapControl(page, 'GarageButton');
      // (A new player's buy button waits for diamonds: it is not a control to tap yet.)
      await tapControl(page, 'Item paint.lime');
      const garage = ['GarageBackButton', 'Item paint.lime', 'Item wheels.classic'];
      expectFits(await atRest(page, 'the garage', garage), view, 'the garage', garage);
      await screenshot(page, `fit-${tag}-garage.png`);
    } finally {
      await context.close();
    }
  }
});

test('the page says so when WebGL 2 is missing or the download fails', async () => {
  const profile = temporaryFolder('profile-broken');
  const browser = await launch(profile);
  try {
    await withPage(browser, async ({ page }) => {
      await page.evaluateOnNewDocument(() => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
        };
      });
      await page.goto(server.url);
      await page.waitForFunction(() => /WebGL 2/.test(document.getElementById('message-text').textContent), { timeout: 30000, polling: 250 });
      check(await page.evaluate(() => window.Module === undefined), 'the game was started anyway');
    });
    await withPage(browser, async ({ page }) => {
      await page.setBypassServiceWorker(true);
      await page.setRequestInterception(true);
      page.on('request', (request) => (request.url().endsWith('/convoy.wasm') ? request.abort() : request.continue()));
      await page.goto(server.url);
      await page.waitForFunction(() => /could not be downloaded/.test(document.getElementById('message-text').textContent) &&
        !document.getElementById('message-action').hidden, { timeout: 30000, polling: 250 });
    });
  } finally {
    await browser.close();
    removeFolder(profile);
  }
});

// The next build on a copy of the site: its own folder and page, so another service worker. The
// page says which build it is in its title.
function publishNextBuild(site) {
  const build = JSON.parse(readFileSync(path.join(site, 'build.json'), 'utf8')).build;
  const next = build.split('').reverse().join('');
  cpSync(path.join(site, 'builds', build), path.join(site, 'builds', next), { recursive: true });
  const nextBuild = (name, change = (text) => text) => {
    writeFileSync(path.join(site, name), change(readFileSync(path.join(site, name), 'utf8').replaceAll(build, next)));
    for (const copy of ['.br', '.gz']) rmSync(path.join(site, name + copy), { force: true });
  };
  nextBuild('build.json');
  nextBuild('sw.js');
  nextBuild('index.html', (text) => text.replace('<title>Convoy</title>', '<title>Convoy, the next build</title>'));
}

test('a first visit downloads each file once, the worker included; with the server stopped the worker starts the game from its copy, and a new build replaces that copy between games', async () => {
  const site = temporaryFolder('site');
  cpSync(options.site, site, { recursive: true });
  // Counted at the server: what the page and its worker downloaded, each answer once.
  let own = await serve(site, 0, { link: { kbps: 0, latencyMs: 0 } });
  const profile = temporaryFolder('profile-offline');
  const browser = await launch(profile);
  try {
    await withPage(browser, async ({ page }) => {
      await page.goto(own.url);
      await waitForState(page, 'the game online', (x) => button(x, 'AcceptButton'));
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000, polling: 250 });
      const build = JSON.parse(readFileSync(path.join(site, 'build.json'), 'utf8'));
      const program = ['convoy.js', 'convoy.wasm', 'convoy.data'].map((name) => `/builds/${build.build}/${name}`);
      for (const file of ['/', '/sw.js', ...program]) {
        const times = own.sent.filter((answer) => answer.path === file).length;
        check(times === 1, `${file} was sent ${times} times on a first visit`);
      }
      const bytes = own.sent.reduce((sum, answer) => sum + answer.bytes, 0);
      check(bytes < 1.5e6, `a first visit took ${bytes} bytes: ${JSON.stringify(own.sent)}`);
      // What the browser needs to offer the install: the manifest, its icons, the worker.
      const client = await page.createCDPSession();
      const { installabilityErrors: errors } = await client.send('Page.getInstallabilityErrors');
      const { data: manifest } = await client.send('Page.getAppManifest');
      await client.detach();
      check(errors.length === 0, `not installable: ${JSON.stringify(errors)}`);
      check(JSON.parse(manifest).orientation === 'portrait', 'the manifest does not ask for portrait');
      await own.stop();
      await page.reload();
      await waitForState(page, 'the game offline', (x) => button(x, 'AcceptButton'));

      // The next build, which the browser finds on a load and keeps waiting while this build's page runs.
      publishNextBuild(site);
      own = await serve(site, own.port);
      await page.reload();
      await waitForState(page, 'this build still running', (x) => button(x, 'AcceptButton'));
      check(await page.title() === 'Convoy', 'the next build took over the running page');
      await page.waitForFunction(async () => !!(await navigator.serviceWorker.getRegistration()).waiting,
        { timeout: 60000, polling: 500 });
      // The next start, before any game: the waiting build takes over and the page loads it.
      await page.reload();
      await page.waitForFunction(() => document.title === 'Convoy, the next build', { timeout: 60000, polling: 250 });
      await waitForState(page, 'the next build running', (x) => button(x, 'AcceptButton'));
      await own.stop();
      await page.reload();
      check(await page.title() === 'Convoy, the next build', `offline after the new build the page is '${await page.title()}'`);
      check(await page.evaluate(async () => (await caches.keys()).length) === 1, 'the older build stays cached');
    });
  } finally {
    await browser.close();
    await own.stop();
    removeFolder(profile);
    removeFolder(site);
  }
});

test('a build published while the game runs is offered on the start menu, never in a level; RESTART runs it and the progress stays', async () => {
  const site = temporaryFolder('site-update');
  cpSync(options.site, site, { recursive: true });
  const own = await serve(site);
  try {
    await withFreshBrowser('update', (browser) => withPage(browser, async ({ page }) => {
      await page.goto(own.url + '?autopilot=1&levels=1&seed=3');
      await exited(page, 300000);
      await saved(page);
      await page.goto(own.url);
      await waitForState(page, 'this build with its worker', (x) => button(x, 'PlayButton'));
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000, polling: 250 });
      // In a level, paused: the player may stay a long while, and is offered nothing there.
      await playALevel(page);
      const pause = await restingButton(page, 'PauseButton');
      await tap(page, pause.pageX, pause.pageY);
      const home = await restingButton(page, 'MainMenuButton');

      publishNextBuild(site);
      // The browser's own check for a newer worker, as on a load or when the player comes back.
      await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      await page.waitForFunction(async () => !!(await navigator.serviceWorker.getRegistration()).waiting,
        { timeout: 60000, polling: 500 });
      const known = await state(page);
      const later = await waitForState(page, 'a second more of the level', (x) => x.frame > known.frame + 60);
      check(!button(later, 'NewBuildButton') && later.car, 'the new build is offered in the middle of a level');

      await tap(page, home.pageX, home.pageY);
      const restart = await restingButton(page, 'NewBuildButton');
      check(restart.label === 'RESTART', `the offer's button says ${restart.label}`);
      check(await page.title() === 'Convoy', 'the next build took over before the tap');
      await tap(page, restart.pageX, restart.pageY);
      await page.waitForFunction(() => document.title === 'Convoy, the next build', { timeout: 60000, polling: 250 });
      const next = await waitForState(page, 'the next build running', (x) => button(x, 'PlayButton'));
      check(next.storedLevel === 2, `the restart lost the progress: stored level ${next.storedLevel}`);
      check(!button(next, 'NewBuildButton'), 'the next build offers itself again');
    }));
  } finally {
    await own.stop();
    removeFolder(site);
  }
});

// What the data-settings panel says, read after tapping PRIVACY on the start menu.
async function keepingLine(page) {
  const privacy = await restingButton(page, 'PrivacyButton');
  await tap(page, privacy.pageX, privacy.pageY);
  const s = await waitForState(page, 'the data-settings panel', (x) => button(x, 'DoneButton') && x.keepingLine, 20000);
  check(s.keepingLine.cssSize >= 12, `the data-settings line is drawn ${s.keepingLine.cssSize} CSS px tall`);
  const done = await restingButton(page, 'DoneButton');
  await tap(page, done.pageX, done.pageY);
  await waitForState(page, 'the data-settings panel to close', (x) => !button(x, 'DoneButton'), 10000);
  return s.keepingLine.text;
}

test('persistent storage is asked for after the first win, and the data-settings panel says what the browser answered', async () => {
  await withFreshBrowser('persist', async (browser) => {
    await withPage(browser, async ({ page }) => {
      // The browser's answer, as a player who lets the site keep its data would give it; it
      // lasts across reloads as the browser's own would.
      await page.evaluateOnNewDocument(() => {
        window.convoyPersistAsked = 0;
        navigator.storage.persisted = async () => sessionStorage.getItem('granted') === '1';
        navigator.storage.persist = async () => {
          window.convoyPersistAsked += 1;
          sessionStorage.setItem('granted', '1');
          return true;
        };
      });
      await page.goto(server.url + '?debug=1');
      await playALevel(page);
      check(await page.evaluate(() => window.convoyPersistAsked) === 0, 'persistent storage was asked for before a win');
      const level = await state(page);
      await page.keyboard.press('KeyW');
      await waitForState(page, 'the win stored', (x) => x.storedLevel === level.storedLevel + 1, 20000);
      await saved(page);
      await page.waitForFunction(() => window.convoyPersistAsked === 1, { timeout: 10000, polling: 100 });
      await page.goto(server.url);
      check(await keepingLine(page) === 'Progress kept on this device: yes', 'the panel does not say the progress is kept');
      check(await page.evaluate(() => window.convoyPersistAsked) === 0, 'asked again although granted');
    });
    // A browser that has not promised to keep the data.
    await withPage(browser, async ({ page }) => {
      await page.evaluateOnNewDocument(() => { navigator.storage.persisted = async () => false; });
      await page.goto(server.url);
      check(await keepingLine(page) === 'Progress kept on this device: the browser may clear it', 'the panel says otherwise');
    });
  });
});

test('a browser that keeps no progress (no IndexedDB, or every save refused) is told so on the start menu and in the data settings', async () => {
  const refusals = {
    'no IndexedDB': () => {
      IDBFactory.prototype.open = function () { throw new DOMException('The user denied permission to access the database.', 'SecurityError'); };
    },
    'every save refused': () => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        if (window.convoyRefuse) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return put.apply(this, args);
      };
      window.convoyRefuse = true;
    },
  };
  for (const [how, refuse] of Object.entries(refusals)) {
    await withFreshBrowser('refused', (browser) => withPage(browser, async ({ page }) => {
      await page.evaluateOnNewDocument(refuse);
      await page.goto(server.url);
      // A save is asked for once the consent form is answered.
      await playALevel(page);
      const pause = await restingButton(page, 'PauseButton');
      await tap(page, pause.pageX, pause.pageY);
      const home = await restingButton(page, 'MainMenuButton');
      await tap(page, home.pageX, home.pageY);
      await noticeSays(page, /cannot be saved/).catch((e) => { throw new Error(`${how}: ${e.message}`); });
      const line = await keepingLine(page);
      check(line === 'Progress kept on this device: no, the browser keeps none', `${how}: the panel says '${line}'`);
    }));
  }
});

let failed = 0;
for (const { name, body } of tests) {
  const started = Date.now();
  try {
    await body();
    console.log(`ok - ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (error) {
    failed += 1;
    console.log(`FAILED - ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)\n    ${String(error.stack || error).split('\n').join('\n    ')}`);
  }
}
await browserA.close();
await server.stop();
removeFolder(profileA);
removeFolder(profileB);
console.log(failed ? `${failed} of ${tests.length} page tests FAILED (screenshots in ${shots})` : `all ${tests.length} page tests passed (screenshots in ${shots})`);
process.exit(failed ? 1 : 0);
