// Frames the browser build draws per second of a level, in Debian's headless chromium with
// SwiftShader at 540 x 960: the autopilot plays Level1 and the game's frame count is read over ten
// seconds of the level.
//   node bench/web_frames.mjs SITE
import { launch, openPage, removeFolder, serve, temporaryFolder, waitForState } from '../web/tests/support.mjs';

const site = process.argv[2];
const server = await serve(site);
const profile = temporaryFolder('bench-profile');
const browser = await launch(profile);
try {
  const { page } = await openPage(browser, { width: 540, height: 960 });
  await page.goto(server.url + '?autopilot=1&levels=1&seed=1');
  await waitForState(page, 'Level1 under way', (s) => s.scenes.includes('Level1') && s.car && s.car.z > 5, 120000);
  const sample = () => page.evaluate(() => ({ frame: Module.convoyState().frame, at: performance.now() }));
  const first = await sample();
  await new Promise((resolve) => setTimeout(resolve, 10000));
  const last = await sample();
  const seconds = (last.at - first.at) / 1000;
  const frames = last.frame - first.frame;
  console.log(`web frames: ${(frames / seconds).toFixed(1)} frames/s at 540 x 960 with SwiftShader ` +
              `(${frames} frames in ${seconds.toFixed(1)} s; the page's animation frames allow at most 60)`);
} finally {
  await browser.close();
  await server.stop();
  removeFolder(profile);
}
