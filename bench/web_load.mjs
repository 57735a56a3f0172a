// A new player's first visit on a phone's link: the site behind one shared 1.6 Mbps token bucket
// with 150 ms round trips at the server (bench/web_link.py: the page and its service worker share
// it, as they share a phone's radio), Debian's headless chromium with its CPU slowed four times
// through the DevTools protocol, a profile of its own (nothing cached).
//   web_first_tap_s     navigation start to the consent form's ACCEPT ALL taking a tap
//   web_first_visit_mb  every byte the server sent for the visit, the worker's own downloads
//                       included, once the worker holds the build for offline starts
//   web_transfer_mb     what the page itself downloaded, compressed, as the browser counted it
//   node bench/web_load.mjs SITE
import { launch, openPage, removeFolder, serve, temporaryFolder } from '../web/tests/support.mjs';

const site = process.argv[2];
const link = { kbps: 1600, latencyMs: 150 };
const server = await serve(site, 0, { link });
const profile = temporaryFolder('bench-load');
const browser = await launch(profile);
try {
  const { page } = await openPage(browser, { width: 390, height: 844 });
  const client = await page.createCDPSession();
  await client.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await client.send('Network.enable');
  let pageBytes = 0;
  client.on('Network.loadingFinished', (event) => { pageBytes += event.encodedDataLength; });

  await page.goto(server.url, { waitUntil: 'domcontentloaded' });
  const tapAt = await page.waitForFunction(() => {
    const state = window.Module && Module.convoyState && Module._convoy_page_state ? Module.convoyState() : null;
    const accept = state && state.buttons.find((b) => b.name === 'AcceptButton');
    return accept && accept.onTop ? performance.now() : false;
  }, { polling: 50, timeout: 180000 });
  const firstTap = (await tapAt.jsonValue()) / 1000;

  // The visit is over once the worker holds every file of the build and the link is quiet.
  await page.waitForFunction(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    if (!registration || !registration.active || registration.installing) return false;
    return (await caches.keys()).length === 1;
  }, { polling: 500, timeout: 180000 });
  let quiet = server.sent.length;
  for (;;) {
    await new Promise((resolve) => setTimeout(resolve, 2000));
    if (server.sent.length === quiet) break;
    quiet = server.sent.length;
  }
  const total = server.sent.reduce((sum, answer) => sum + answer.bytes, 0);
  const byPath = new Map();
  for (const { bytes, path } of server.sent) byPath.set(path, (byPath.get(path) || 0) + bytes);
  for (const [path, bytes] of [...byPath].sort((a, b) => b[1] - a[1])) {
    const times = server.sent.filter((answer) => answer.path === path).length;
    console.log(`web load: ${String(bytes).padStart(9)} bytes ${path}${times > 1 ? ` (${times} times)` : ''}`);
  }
  console.log(`web load: ACCEPT ALL takes a tap ${firstTap.toFixed(2)} s after the navigation began ` +
              `(${link.kbps} kbps shared, ${link.latencyMs} ms round trips, CPU 4x slower)`);
  console.log(`RATIO web_first_tap_s ${firstTap.toFixed(2)} goal <= 6`);
  console.log(`RATIO web_first_visit_mb ${(total / 1e6).toFixed(3)} goal <= 1.5`);
  console.log(`RATIO web_transfer_mb ${(pageBytes / 1e6).toFixed(3)} goal <= 1.2`);
} finally {
  await browser.close();
  await server.stop();
  removeFolder(profile);
}
