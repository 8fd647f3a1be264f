// The page around the game: its arguments and settings, the download with its
// progress, the phone's keyboard, the sound, the GL context, full screen and
// landscape when a match starts, the screen kept awake in a match, the pause
// and the save when the tab goes to the background, the screen's safe area,
// and the offline copy. window.duskward tells tests and the page what is going on.
'use strict';
(function () {
  var params = new URLSearchParams(location.search);
  var canvas = document.getElementById('canvas');
  var typing = document.getElementById('typing');
  var status = document.getElementById('status');
  var statusText = document.getElementById('status-text');
  var bar = document.getElementById('progress');
  var notice = document.getElementById('notice');
  var touchDevice = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
  var matchScenes = /^(wave\d+|gameplay|gameplayzombie)$/;
  // The build writes these: its id and the files of a first visit with their sizes.
  var BUILD = '__BUILD__';
  var SIZES = __SIZES__;

  // A phone's full pixel ratio (3) costs more than it shows: the canvas gets at
  // most 2 (?max_pixel_ratio=N decides otherwise). SDL sizes the canvas by
  // devicePixelRatio, so that is what is capped.
  var ratioCap = Number(params.get('max_pixel_ratio')) > 0 ? Number(params.get('max_pixel_ratio')) : 2;
  var ratioGetter = (Object.getOwnPropertyDescriptor(window, 'devicePixelRatio') ||
                     Object.getOwnPropertyDescriptor(Window.prototype, 'devicePixelRatio') || {}).get;
  if (ratioGetter) {
    Object.defineProperty(window, 'devicePixelRatio', {
      configurable: true, get: function () { return Math.min(ratioGetter.call(window), ratioCap); },
    });
  }

  var args = ['--content', '/content', '--store', '/save/save.sqlite',
              '--width', String(innerWidth), '--height', String(innerHeight)];
  // On-screen controls where fingers play (?touch=0 or 1 decides otherwise).
  if (params.has('touch') ? params.get('touch') === '1' : touchDevice) args.push('--touch');
  if (params.get('scene')) args.push('--scene', params.get('scene'));
  if (params.get('seed')) args.push('--seed', params.get('seed'));
  if (params.get('autoplay') === '1') args.push('--autoplay');
  if (params.get('stats') === '1') args.push('--stats');
  if (params.get('width')) args[5] = params.get('width');
  if (params.get('height')) args[7] = params.get('height');

  var state = (window.duskward = {
    ready: false, otherTab: false, scene: '', firstFrameMs: 0, log: [], ended: false, saves: 0,
    saveError: '', lastSave: null, contextLost: 0, contextRestored: 0, downloaded: 0, total: 0,
    getInt: function (key) { return Module.ccall('dw_web_get_int', 'number', ['string'], [key]); },
    getString: function (key) { return Module.ccall('dw_web_get_string', 'string', ['string'], [key]); },
  });

  function showStatus(text) {
    status.style.display = 'flex';
    statusText.textContent = text;
  }

  window.Module = {
    canvas: canvas,
    arguments: args,
    duskwardSettings: window.duskwardSettings || {},
    print: function (line) { state.log.push(line); console.log(line); },
    printErr: function (line) { state.log.push(line); console.warn(line); },
    setStatus: function (text) { if (text && !state.otherTab && !state.ready) statusText.textContent = text; },
    locateFile: function (path) { return path; },
    onRuntimeInitialized: function () { status.style.display = 'none'; state.ready = true; },
    onAbort: function (what) { showStatus('the game stopped: ' + what); },
    // The browser's copy of the save: stored, or refused (then tried again).
    duskwardSaved: function (err, cost) {
      state.saves++;
      if (cost) state.lastSave = cost;
      state.saveError = err ? String(err) : '';
      // The reason in short (its name); the console has it whole.
      var why = err && (err.name || String(err).split(':')[0]);
      notice.textContent = err ? 'Progress is not being saved in this browser (' + why + '). Trying again.' : '';
      notice.style.display = err ? 'block' : 'none';
    },
    // Another tab has the game (and its save) open: this one waits for it.
    duskwardOtherTab: function (waiting) {
      state.otherTab = waiting;
      showStatus(waiting ? 'The game is open in another tab.\nClose that tab to play here.' : 'loading…');
    },
    duskwardEnded: function () {
      state.ended = true;
      showStatus('The game has ended. Reload the page to play again.');
    },
  };

  // --- the download: every file once, with one bar over all of them. The
  // wasm and the data are fetched here and handed to the game's loader; the
  // loader's script runs once the data is in.
  function fetchCounted(name) {
    return fetch(name).then(function (res) {
      if (!res.ok) throw new Error(name + ': ' + res.status + ' ' + res.statusText);
      if (!res.body || !res.body.getReader) return res.arrayBuffer().then(function (b) { counted(b.byteLength); return b; });
      var reader = res.body.getReader(), parts = [], length = 0;
      return (function next() {
        return reader.read().then(function (r) {
          if (r.done) {
            var all = new Uint8Array(length), at = 0;
            parts.forEach(function (p) { all.set(p, at); at += p.length; });
            kept.push(keepOffline(name, res, all));
            return all.buffer;
          }
          parts.push(r.value);
          length += r.value.length;
          counted(r.value.length);
          return next();
        });
      })();
    });
  }
  function counted(n) {
    state.downloaded += n;
    var share = state.total ? Math.min(1, state.downloaded / state.total) : 0;
    bar.style.width = (100 * share).toFixed(1) + '%';
    statusText.textContent = 'loading… ' + (state.downloaded / 1e6).toFixed(1) + ' of ' +
                             (state.total / 1e6).toFixed(1) + ' MB';
  }
  // What was just downloaded goes into the offline copy too, so the service
  // worker has nothing left to fetch.
  var offline = 'serviceWorker' in navigator && !params.has('nosw') && params.get('offline') !== '0';
  var kept = [];
  function keepOffline(name, res, bytes) {
    if (!offline || !window.caches || BUILD.charAt(0) === '_') return null;
    var headers = { 'Content-Type': res.headers.get('Content-Type') || 'application/octet-stream' };
    return caches.open('duskward-' + BUILD).then(function (cache) {
      return cache.put(new URL(name, location.href).href, new Response(bytes, { headers: headers }));
    }).catch(function () { /* the worker fetches it itself */ });
  }
  var downloaded;  // resolves once the game's files are in and kept
  function startGame() {
    var files = ['duskward.js', 'duskward.wasm', 'duskward.data'];
    state.total = files.reduce(function (sum, f) { return sum + (SIZES[f] || 0); }, 0);
    if (!window.fetch || !state.total) {  // an unbuilt page or an old browser: the loader fetches
      var s = document.createElement('script');
      s.src = 'duskward.js';
      document.body.appendChild(s);
      downloaded = new Promise(function (resolve) { addEventListener('load', resolve); });
      return;
    }
    var failed = function (e) { showStatus('The game could not be downloaded (' + e.message + ').\nReload the page to try again.'); };
    var wasm = fetchCounted('duskward.wasm');
    var data = fetchCounted('duskward.data');
    var code = fetchCounted('duskward.js');
    wasm.catch(failed);
    Module.instantiateWasm = function (imports, receive) {
      wasm.then(function (bytes) { return WebAssembly.instantiate(bytes, imports); })
        .then(function (r) { receive(r.instance, r.module); }, function (e) { failed(e); });
      return {};
    };
    var dataBytes = null;
    Module.getPreloadedPackage = function () { return dataBytes; };
    Promise.all([data, code]).then(function (got) {
      dataBytes = got[0];
      var s = document.createElement('script');
      s.textContent = new TextDecoder().decode(got[1]);
      document.body.appendChild(s);
    }, failed);
    downloaded = Promise.all([wasm, data, code]).then(function () { return Promise.all(kept); });
  }
  startGame();

  // --- the background: pause a match and save at once (the next frame may
  // never come), sound off; back again, sound on
  function suspend() { if (state.ready) Module._dw_web_suspend(); }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') {
      suspend();
      sound(false);
    } else {
      if (matchScenes.test(state.scene)) keepAwake(true);
      sound(true);
    }
  });
  addEventListener('pagehide', suspend);

  // --- the sound: a phone lets it start only in a tap's end, a click or a key
  // (not a touch's start), and the game's own try may come too early; every
  // such moment tries again until it runs.
  function audioContext() { return window.Module && Module.SDL2 && Module.SDL2.audioContext; }
  function sound(on) {
    var ctx = audioContext();
    if (!ctx) return;
    if (!on && ctx.state === 'running') ctx.suspend().catch(function () {});
    if (on && ctx.state !== 'running' && ctx.state !== 'closed' && document.visibilityState !== 'hidden')
      ctx.resume().catch(function () {});
  }
  ['touchend', 'click', 'keydown', 'mousedown'].forEach(function (type) {
    document.addEventListener(type, function () { sound(true); }, true);
  });

  // --- the GL context: a phone may take it under memory pressure. Without
  // preventDefault the browser never gives it back; once back, the game makes
  // every GL object again before its next picture.
  canvas.addEventListener('webglcontextlost', function (e) {
    e.preventDefault();
    state.contextLost++;
    if (state.ready) Module._dw_web_context(1);
  });
  canvas.addEventListener('webglcontextrestored', function () {
    state.contextRestored++;
    if (state.ready) Module._dw_web_context(0);
  });

  // --- the phone's keyboard: a real text field has the focus while the
  // game's name entry wants text. The field holds what was typed, as a
  // keyboard's composition expects; the game holds the same run of text, and
  // each change of the field (a composed word growing, a correction, a
  // Backspace, a selection typed over) is sent as the characters to take back
  // and the ones to add.
  var sent = [];  // the field's text the game has, by code point
  function sendField() {
    var now = Array.from(typing.value);
    var same = 0;
    while (same < now.length && same < sent.length && now[same] === sent[same]) same++;
    for (var i = same; i < sent.length; i++) Module._dw_web_key(8);
    if (same < now.length) Module.ccall('dw_web_type', null, ['string'], [now.slice(same).join('')]);
    sent = now;
  }
  typing.addEventListener('input', sendField);
  typing.addEventListener('compositionend', sendField);
  function textKey(e) {
    return e.keyCode === 229 || e.key === 'Process' || e.key === 'Unidentified' || e.key.length === 1 ||
           e.key === 'Backspace' || e.key === 'Delete' || e.key === 'Enter';
  }
  typing.addEventListener('keydown', function (e) {
    if (!textKey(e)) return;  // Escape, arrows...: the game's own keys
    e.stopPropagation();      // text reaches the game through the field only
    if (e.isComposing) return;
    if (e.key === 'Enter') Module._dw_web_key(13);
    // A Backspace in an empty field takes from what the game had before.
    else if (e.key === 'Backspace' && typing.selectionStart === 0 && typing.selectionEnd === 0) Module._dw_web_key(8);
  });
  ['keypress', 'keyup'].forEach(function (type) {
    typing.addEventListener(type, function (e) { if (textKey(e)) e.stopPropagation(); });
  });
  var gameTyping = false;
  function wantKeyboard(on) {
    if (on !== gameTyping) {  // a new entry starts from an empty field
      gameTyping = on;
      typing.value = '';
      sent = [];
    }
    if (on && document.activeElement !== typing) typing.focus({ preventScroll: true });
    if (!on && document.activeElement === typing) { typing.blur(); canvas.focus({ preventScroll: true }); }
  }
  // A tap is the moment a phone lets a field open its keyboard; a field that
  // kept the focus while its keyboard was put away opens it only when focused anew.
  canvas.addEventListener('touchend', function () {
    if (!state.ready || !Module._dw_web_typing()) return;
    if (document.activeElement === typing) typing.blur();
    typing.focus({ preventScroll: true });
  });

  // --- full screen and landscape as a match starts from the menu (the tap on
  // PLAY is still the user's gesture then), the screen kept awake in a match
  var wakeLock = null;
  function keepAwake(on) {
    if (!('wakeLock' in navigator)) return;
    if (on && !wakeLock) {
      navigator.wakeLock.request('screen').then(function (lock) {
        wakeLock = lock;
        lock.addEventListener('release', function () { if (wakeLock === lock) wakeLock = null; });
      }, function () {});
    } else if (!on && wakeLock) {
      var lock = wakeLock;
      wakeLock = null;
      lock.release().catch(function () {});
    }
  }
  function landscape() {
    if (screen.orientation && screen.orientation.lock)
      return screen.orientation.lock('landscape').catch(function () { /* the player turns the phone */ });
  }
  var installed = matchMedia('(display-mode: standalone), (display-mode: fullscreen)').matches;
  function fullScreenLandscape() {
    if (installed) return landscape();
    if (document.fullscreenElement || !document.documentElement.requestFullscreen) return;
    document.documentElement.requestFullscreen({ navigationUI: 'hide' }).then(landscape)
      .catch(function () { /* not allowed here: the game plays in the page */ });
  }
  document.addEventListener('fullscreenchange', function () {
    if (state.ready) Module._dw_web_fullscreen(document.fullscreenElement ? 1 : 0);
  });
  function sceneChanged(from, to) {
    if (from === 'menu' && to !== 'menu' && touchDevice) fullScreenLandscape();
    keepAwake(matchScenes.test(to));
  }

  // --- the screen's safe area (a notch, rounded corners): the insets, in the
  // canvas's pixels, for the game to keep its HUD inside
  var insets = document.getElementById('insets'), lastInsets = '';
  function safeArea() {
    if (!Module._duskward_set_safe_area || !canvas.clientWidth) return;
    var cs = getComputedStyle(insets), k = canvas.width / canvas.clientWidth;
    var px = ['paddingLeft', 'paddingTop', 'paddingRight', 'paddingBottom'].map(function (side) {
      return Math.round((parseFloat(cs[side]) || 0) * k);
    });
    var key = px.join(',');
    if (key === lastInsets) return;
    lastInsets = key;
    Module._duskward_set_safe_area(px[0], px[1], px[2], px[3]);
  }

  var frame = 0;
  function watch() {
    if (state.ready) {
      var scene = Module.ccall('dw_web_scene', 'string', [], []);
      // From the start of the page's load (the navigation) to the first scene's frame.
      if (scene && !state.firstFrameMs) state.firstFrameMs = performance.now();
      if (scene !== state.scene) {
        var from = state.scene;
        state.scene = scene;
        sceneChanged(from, scene);
      }
      wantKeyboard(Module._dw_web_typing() === 1);
      if (frame++ % 30 === 0) safeArea();
    }
    if (!state.ended) requestAnimationFrame(watch);
  }
  requestAnimationFrame(watch);

  // --- the offline copy (?nosw: none, for a host that serves the files itself)
  // The worker is registered once the game's files are in, so that what it
  // copies comes from here (or from the browser's cache), not from the network again.
  if (offline) {
    downloaded.then(function () {
      return navigator.serviceWorker.register('sw.js');
    }).catch(function (e) {
      console.warn('duskward: no offline copy (' + e + ')');
    });
  }
})();
