// The program's own side of the page, run before the program starts: the command line from the
// address, the data folder kept in IndexedDB, one tab at a time on that folder, and the state the
// page and its tests read. The page around it (index.html) draws the loading screen and messages.
(function () {
  'use strict';
  const page = Module.convoyPage || {};
  const dataRoot = '/data'; // the game's data folder is /data/convoy

  // ?autopilot=1&levels=2&seed=3 plays as `convoy --autopilot --levels 2 --seed 3` would. The
  // debug keys and the start menu's level picker are for developers: only ?debug=1 turns them on.
  const params = new URLSearchParams(location.search);
  const args = ['--assets', '/assets'];
  if (params.get('autopilot') === '1') args.push('--autopilot');
  if (params.get('debug') === '1') args.push('--debug');
  for (const name of ['levels', 'seed', 'profile']) {
    if (params.has(name)) args.push('--' + name, params.get(name));
  }
  Module.arguments = args;

  // Saves of the data folder to IndexedDB. A save is asked for after every write that must
  // survive; it starts once the current frame is over and runs again when more was asked for
  // while one ran, so no write waits and none is left out.
  const storage = {
    kept: true,
    queued: false,
    running: false,
    again: false,
    waiting: [],
    save() {
      if (!this.kept || this.queued) return;
      this.queued = true;
      queueMicrotask(() => {
        this.queued = false;
        this.run();
      });
    },
    run() {
      if (this.running) {
        this.again = true;
        return;
      }
      this.running = true;
      FS.syncfs(false, (error) => {
        this.running = false;
        // A refused save (storage full, a private window's small quota) is told on the start menu
        // until a later save goes through.
        if (error) console.warn('Convoy: progress could not be saved in this browser (' + error + ')');
        if (this.refused !== !!error) {
          this.refused = !!error;
          tellGame({});
        }
        if (!error) this.keepForGood();
        if (this.again) {
          this.again = false;
          this.run();
          return;
        }
        for (const done of this.waiting.splice(0)) done();
      });
    },
    // Once a level has been won the browser is asked not to clear the folder when space runs short
    // (once; the browser may ask the player, or decide from how the site is used).
    refused: false,
    persistAsked: false,
    persisted: false,
    keepForGood() {
      if (this.persisted || this.persistAsked || !navigator.storage || !navigator.storage.persist || !Module.convoyState) return;
      const state = Module.convoyState();
      if (!state || state.storedLevel < 2) return;
      this.persistAsked = true;
      navigator.storage.persist().then((granted) => {
        this.persisted = granted;
        tellGame({});
      }, () => {});
    },
    // What the browser said before this visit asked anything.
    readPersisted() {
      if (!navigator.storage || !navigator.storage.persisted) return;
      navigator.storage.persisted().then((granted) => {
        this.persisted = this.persisted || granted;
        tellGame({});
      }, () => {});
    },
    // Resolves once everything asked for so far is in IndexedDB.
    saved() {
      if (!this.queued && !this.running && !this.again) return Promise.resolve();
      return new Promise((resolve) => this.waiting.push(resolve));
    },
  };
  Module.convoyStorage = storage;

  // Two tabs on one data folder would each save their own copy over the other's. One tab holds the
  // folder; another waits, says why and offers "Play here", which takes the folder over: the
  // holding tab saves, stops its game and says where the game went. The folder is held by a Web
  // Lock where the page has them, else by a lease in localStorage that the holding tab renews and a
  // starting tab checks: a tab busy for a few seconds keeps its lease, a closed or crashed one loses it.
  const tabId = Math.random().toString(36).slice(2) + Date.now().toString(36);
  const leaseKey = 'convoy-data-folder-lease';
  const leaseMs = 10000;
  const channel = typeof BroadcastChannel === 'undefined' ? null : new BroadcastChannel('convoy-data-folder');

  function readLease() {
    try {
      const lease = JSON.parse(localStorage.getItem(leaseKey));
      return lease && typeof lease.tab === 'string' && typeof lease.until === 'number' ? lease : null;
    } catch (e) {
      return null;
    }
  }
  function writeLease() {
    try {
      localStorage.setItem(leaseKey, JSON.stringify({ tab: tabId, until: Date.now() + leaseMs }));
      return true;
    } catch (e) {
      return false; // no localStorage (a locked-down browser): nothing to share with other tabs either
    }
  }
  function leaseHeldElsewhere() {
    const lease = readLease();
    return !!lease && lease.tab !== tabId && lease.until > Date.now();
  }

  function onlyTab(start) {
    let state = 'waiting';
    let release = () => {};
    const run = () => {
      if (state === 'running' || state === 'gone') return;
      state = 'running';
      if (page.firstTab) page.firstTab();
      start();
    };
    // "Play here": the holding tab is asked to hand over; it answers once its progress is saved.
    const playHere = () => {
      if (channel) channel.postMessage({ take: tabId });
      if (!navigator.locks) claimWhenFree(0);
    };
    // A tab that handed the game over and was asked for it back reloads and takes it at once.
    const takeBackKey = 'convoy-take-back';
    let takeBack = false;
    try {
      takeBack = sessionStorage.getItem(takeBackKey) === '1';
      sessionStorage.removeItem(takeBackKey);
    } catch (e) {
      // no session storage: the player taps "Play here" once more
    }
    const waitHere = () => {
      if (page.secondTab) page.secondTab(playHere);
      if (takeBack) playHere();
    };
    const askBack = () => {
      try {
        sessionStorage.setItem(takeBackKey, '1');
      } catch (e) {
        // as above
      }
      location.reload();
    };
    const handOver = () => {
      state = 'gone';
      if (Module.pauseMainLoop) Module.pauseMainLoop();
      silence();
      storage.save();
      storage.saved().then(() => {
        release();
        if (readLease() && readLease().tab === tabId) localStorage.removeItem(leaseKey);
        if (channel) channel.postMessage({ released: tabId });
        if (page.elsewhere) page.elsewhere(askBack);
      });
    };
    if (channel) {
      channel.addEventListener('message', (event) => {
        const data = event.data || {};
        if (data.take && data.take !== tabId && state === 'running') handOver();
        if (data.released && state === 'waiting' && !navigator.locks) claimWhenFree(0);
      });
    }

    if (navigator.locks) {
      const hold = () => new Promise((resolve) => { release = resolve; });
      navigator.locks.request('convoy-data-folder', { ifAvailable: true }, (lock) => {
        if (lock) {
          run();
          return hold();
        }
        waitHere();
        navigator.locks.request('convoy-data-folder', () => {
          run();
          return hold();
        });
        return undefined;
      });
      return;
    }

    // The lease: taken when free, renewed while this tab runs, given back when the page goes.
    let renewing = null;
    const claimWhenFree = (delay) => {
      setTimeout(() => {
        if (state !== 'waiting') return;
        if (leaseHeldElsewhere()) {
          claimWhenFree(500);
          return;
        }
        if (!writeLease()) {
          run();
          return;
        }
        // Two waiting tabs may write at once: the one whose lease is still there a moment later runs.
        setTimeout(() => {
          const lease = readLease();
          if (state !== 'waiting') return;
          if (lease && lease.tab !== tabId) {
            claimWhenFree(500);
            return;
          }
          renewing = setInterval(() => {
            if (state === 'running' && !leaseHeldElsewhere()) writeLease();
          }, 1000);
          run();
        }, 100);
      }, delay);
    };
    release = () => {
      if (renewing) clearInterval(renewing);
    };
    addEventListener('pagehide', () => {
      if (state !== 'running') return;
      if (readLease() && readLease().tab === tabId) localStorage.removeItem(leaseKey);
      if (channel) channel.postMessage({ released: tabId });
    });
    addEventListener('pageshow', (event) => {
      // Back from the browser's page cache: the folder may have been taken meanwhile.
      if (event.persisted && state === 'running') {
        if (leaseHeldElsewhere()) handOver();
        else writeLease();
      }
    });
    if (leaseHeldElsewhere()) waitHere();
    claimWhenFree(0);
  }

  // What the page knows of the player's storage and of a newer build goes into the game, which says
  // it in its own words (the start menu's notice line and offer, the data-settings panel): passed
  // once the game runs and again at every change. Files put aside are told once.
  const keptForGood = 1;
  const mayBeCleared = 2;
  const notKept = 3;
  const report = { newBuild: false, filesPutAside: false };
  function tellGame(change) {
    Object.assign(report, change);
    if (!gameRunning) return;
    const keeping = !storage.kept || storage.refused ? notKept : storage.persisted ? keptForGood : mayBeCleared;
    Module._convoy_set_page_notices(keeping, report.newBuild ? 1 : 0, report.filesPutAside ? 1 : 0);
    report.filesPutAside = false;
  }
  Module.convoyTell = tellGame;

  // One damaged record in IndexedDB (a file whose contents are not bytes, a record with no mode)
  // would stop the whole folder from loading, and so all saving. Before the folder is loaded, such
  // records are put aside under a key of their own, where the folder never looks (they keep no
  // timestamp, which is how the folder finds its records) and a person can still find them; a file
  // whose folder record is missing gets one. Calls back with the number put aside.
  function repairStoredFolder(done) {
    IDBFS.getDB(dataRoot, (error, db) => {
      if (error) {
        done(0);
        return;
      }
      let putAside = 0;
      let transaction;
      try {
        transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      } catch (e) {
        done(0);
        return;
      }
      const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      const folders = new Set([dataRoot]);
      const files = [];
      const bytes = (c) => c instanceof Uint8Array ? c : ArrayBuffer.isView(c) ? new Uint8Array(c.buffer, c.byteOffset, c.byteLength)
        : c instanceof ArrayBuffer ? new Uint8Array(c)
        : Array.isArray(c) && c.every((b) => Number.isInteger(b) && b >= 0 && b < 256) ? Uint8Array.from(c) : null;
      store.openCursor().onsuccess = (event) => {
        const cursor = event.target.result;
        if (!cursor) {
          for (const path of files) {
            for (let at = path.lastIndexOf('/'); at > dataRoot.length; at = path.lastIndexOf('/', at - 1)) {
              const parent = path.slice(0, at);
              if (folders.has(parent)) break;
              folders.add(parent);
              store.put({ timestamp: new Date(), mode: 0o40777 }, parent);
            }
          }
          return;
        }
        const key = cursor.key;
        const record = cursor.value;
        if (typeof key !== 'string' || key.startsWith('damaged ')) {
          cursor.continue();
          return;
        }
        const timestamp = record && record.timestamp;
        const stamped = timestamp instanceof Date && !isNaN(timestamp.getTime());
        const mode = record && record.mode;
        const folder = stamped && Number.isInteger(mode) && FS.isDir(mode);
        const contents = stamped && Number.isInteger(mode) && FS.isFile(mode) ? bytes(record.contents) : null;
        const inside = key.startsWith(dataRoot + '/');
        if (inside && folder) {
          folders.add(key);
        } else if (inside && contents) {
          files.push(key);
          if (contents !== record.contents) cursor.update({ timestamp, mode, contents });
        } else {
          putAside += 1;
          store.put({ damaged: record, key, putAsideAt: new Date().toISOString() }, 'damaged ' + key + ' ' + Date.now());
          cursor.delete();
        }
        cursor.continue();
      };
      transaction.oncomplete = () => done(putAside);
      transaction.onerror = (event) => {
        event.preventDefault();
        done(putAside);
      };
    });
  }

  // A lost WebGL context (a phone short of GPU memory, a driver reset) comes back only to a page
  // that says it wants it back. The game pauses meanwhile, as when the player leaves, and builds
  // its picture again once the context returns; a context that stays away is said so, with a reload.
  function watchPicture() {
    let waiting = null;
    const giveUp = () => {
      if (document.visibilityState !== 'visible') {
        waiting = setTimeout(giveUp, 5000); // a hidden page gets its context back once shown
        return;
      }
      if (page.pictureLost) page.pictureLost('the browser did not give the drawing context back');
    };
    Module.canvas.addEventListener('webglcontextlost', (event) => {
      event.preventDefault();
      Module.convoyGraphics = 'lost';
      dispatchEvent(new FocusEvent('blur'));
      clearTimeout(waiting);
      waiting = setTimeout(giveUp, 10000);
    });
    Module.canvas.addEventListener('webglcontextrestored', () => {
      clearTimeout(waiting);
      Module.convoyGraphics = 'restored';
    });
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    if (Module.canvas) watchPicture();
    ENV.XDG_DATA_HOME = dataRoot;
    FS.mkdir(dataRoot);
    FS.mount(IDBFS, {}, dataRoot);
    addRunDependency('convoy-data-folder');
    onlyTab(() => {
      repairStoredFolder((putAside) => {
        if (putAside > 0) tellGame({ filesPutAside: true });
        FS.syncfs(true, (error) => {
          if (error) {
            // Private windows of some browsers have no IndexedDB: the game still runs.
            storage.kept = false;
            console.warn('Convoy: this browser keeps no progress (' + error + '); the game starts fresh each visit');
          }
          removeRunDependency('convoy-data-folder');
        });
      });
    });
  });

  addEventListener('pagehide', () => storage.save());
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') storage.save();
  });

  // A player who leaves (another app, the notification shade, a closed lid) finds the game paused on
  // return. The window library tells the game of a hidden page and of the window's blur; a page put
  // away whole (pagehide, when the browser keeps it for the back button) is told as a blur too.
  // Sound stops at once: a hidden page runs no frames in which the game could stop it.
  function audio() {
    return Module.SDL2 && Module.SDL2.audioContext;
  }
  function silence() {
    const context = audio();
    if (context && context.state === 'running') context.suspend().catch(() => {});
  }
  function sound() {
    const context = audio();
    if (context && context.state === 'suspended' && document.visibilityState === 'visible') context.resume().catch(() => {});
  }
  addEventListener('pagehide', () => {
    silence();
    dispatchEvent(new FocusEvent('blur'));
  });
  addEventListener('pageshow', sound);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') silence();
    else sound();
  });

  // The game runs once main() has set up the window loop and returned. Before that the state
  // would read a data folder that IndexedDB has not filled yet.
  let gameRunning = false;
  Module.postRun = Module.postRun || [];
  Module.postRun.push(() => {
    gameRunning = true;
    passScreenInsets();
    tellGame({});
    storage.readPersisted();
  });

  // The edges a notch, rounded corners and the home bar keep (the page asks for viewport-fit=cover):
  // read from env(safe-area-inset-*) through a probe's padding, passed in the canvas's pixels.
  const insetProbe = document.createElement('div');
  insetProbe.style.cssText = 'position:fixed;visibility:hidden;pointer-events:none;left:0;top:0;' +
    'padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)';
  function passScreenInsets() {
    const canvas = Module.canvas;
    if (!gameRunning || !canvas) return;
    if (!insetProbe.isConnected) document.body.appendChild(insetProbe);
    const style = getComputedStyle(insetProbe);
    const box = canvas.getBoundingClientRect();
    const sx = box.width > 0 ? canvas.width / box.width : 1;
    const sy = box.height > 0 ? canvas.height / box.height : 1;
    const px = (name) => parseFloat(style[name]) || 0;
    // The page's full-screen button keeps the strip above its lower edge (upright) or beside its
    // left edge (turned, where the height is short and the width to spare), so no button of the
    // game sits under it or touches it.
    let top = px('paddingTop');
    let right = px('paddingRight');
    const button = document.getElementById('fullscreen');
    if (button && !button.hidden) {
      const corner = button.getBoundingClientRect();
      if (box.width > box.height) right = Math.max(right, box.right - corner.left + 4);
      else top = Math.max(top, corner.bottom - box.top + 4);
    }
    Module._convoy_set_screen_insets(px('paddingLeft') * sx, top * sy, right * sx, px('paddingBottom') * sy);
  }
  addEventListener('resize', passScreenInsets);
  addEventListener('orientationchange', passScreenInsets);
  document.addEventListener('fullscreenchange', passScreenInsets);
  function watchFullscreenButton() {
    const button = document.getElementById('fullscreen');
    if (button) new MutationObserver(passScreenInsets).observe(button, { attributes: true, attributeFilter: ['hidden'] });
  }
  if (document.readyState === 'loading') addEventListener('DOMContentLoaded', watchFullscreenButton);
  else watchFullscreenButton();

  // Where the buttons are (and every control's box, and the smallest text's size) and where the car
  // drives, in page pixels (CSS, origin top left); null until the game runs.
  Module.convoyState = () => {
    if (!gameRunning) return null;
    const state = JSON.parse(UTF8ToString(Module._convoy_page_state()));
    const canvas = Module.canvas;
    const box = canvas.getBoundingClientRect();
    const sx = box.width / canvas.width;
    const sy = box.height / canvas.height;
    for (const button of state.buttons) {
      button.pageX = box.left + button.x * sx;
      button.pageY = box.top + (canvas.height - button.y) * sy;
    }
    for (const control of state.controls) {
      control.pageLeft = box.left + control.x * sx;
      control.pageTop = box.top + (canvas.height - control.y - control.height) * sy;
      control.cssWidth = control.width * sx;
      control.cssHeight = control.height * sy;
    }
    for (const text of [state.smallestText, state.notice, state.keepingLine]) {
      if (text) text.cssSize = text.size * sy;
    }
    state.canvas = { width: canvas.width, height: canvas.height, cssWidth: box.width, cssHeight: box.height };
    return state;
  };
})();
