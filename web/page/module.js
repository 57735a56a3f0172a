// The program's own side of the page, run before the program starts: the command line from the
// address, the data folder kept in IndexedDB, one tab at a time on that folder, and the state the
// page and its tests read. The page around it (index.html) draws the loading screen and messages.
(function () {
  'use strict';
  const page = Module.convoyPage || {};
  const dataRoot = '/data'; // the game's data folder is /data/convoy

  // ?autopilot=1&levels=2&seed=3 plays as `convoy --autopilot --levels 2 --seed 3` would.
  const params = new URLSearchParams(location.search);
  const args = ['--assets', '/assets'];
  if (params.get('autopilot') === '1') args.push('--autopilot');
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
        if (error) console.warn('Convoy: progress could not be saved in this browser (' + error + ')');
        if (this.again) {
          this.again = false;
          this.run();
          return;
        }
        for (const done of this.waiting.splice(0)) done();
      });
    },
    // Resolves once everything asked for so far is in IndexedDB.
    saved() {
      if (!this.queued && !this.running && !this.again) return Promise.resolve();
      return new Promise((resolve) => this.waiting.push(resolve));
    },
  };
  Module.convoyStorage = storage;

  // Two tabs on one data folder would each save their own copy over the other's. The second tab
  // waits, and says why, until the first one is closed.
  function onlyTab(start) {
    if (!navigator.locks) {
      onlyTabByMessages(start);
      return;
    }
    navigator.locks.request('convoy-data-folder', { ifAvailable: true }, (lock) => {
      if (lock) {
        start();
        return new Promise(() => {}); // held for as long as the page is open
      }
      if (page.secondTab) page.secondTab();
      navigator.locks.request('convoy-data-folder', () => {
        if (page.firstTab) page.firstTab();
        start();
        return new Promise(() => {});
      });
      return undefined;
    });
  }

  // Where the page is no secure context (plain http to another machine) there are no locks: the
  // tabs ask each other instead. A tab that runs answers; a tab that hears an answer waits until
  // the one running says it has gone.
  function onlyTabByMessages(start) {
    if (typeof BroadcastChannel === 'undefined') {
      start();
      return;
    }
    const channel = new BroadcastChannel('convoy-data-folder');
    let state = 'asking';
    const run = () => {
      state = 'running';
      if (page.firstTab) page.firstTab();
      start();
    };
    channel.onmessage = (event) => {
      if (event.data === 'who' && state === 'running') channel.postMessage('here');
      if (event.data === 'here' && state === 'asking') {
        state = 'waiting';
        if (page.secondTab) page.secondTab();
      }
      if (event.data === 'gone' && state === 'waiting') run();
    };
    addEventListener('pagehide', () => {
      if (state === 'running') channel.postMessage('gone');
    });
    channel.postMessage('who');
    setTimeout(() => {
      if (state === 'asking') run();
    }, 250);
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    ENV.XDG_DATA_HOME = dataRoot;
    FS.mkdir(dataRoot);
    FS.mount(IDBFS, {}, dataRoot);
    addRunDependency('convoy-data-folder');
    onlyTab(() => {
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

  addEventListener('pagehide', () => storage.save());
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') storage.save();
  });

  // The game runs once main() has set up the window loop and returned. Before that the state
  // would read a data folder that IndexedDB has not filled yet.
  let gameRunning = false;
  Module.postRun = Module.postRun || [];
  Module.postRun.push(() => {
    gameRunning = true;
  });

  // Where the buttons are and where the car drives, in page pixels (CSS, origin top left); null
  // until the game runs.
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
    state.canvas = { width: canvas.width, height: canvas.height, cssWidth: box.width, cssHeight: box.height };
    return state;
  };
})();
