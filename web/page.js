// The page around the game: its arguments and settings, the phone's keyboard,
// full screen and landscape when a match starts, the screen kept awake in a
// match, the pause and the save when the tab goes to the background, and the
// offline copy. window.duskward tells tests and the page what is going on.
'use strict';
(function () {
  var params = new URLSearchParams(location.search);
  var canvas = document.getElementById('canvas');
  var typing = document.getElementById('typing');
  var status = document.getElementById('status');
  var touchDevice = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
  var matchScenes = /^(wave\d+|gameplay|gameplayzombie)$/;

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
    getInt: function (key) { return Module.ccall('dw_web_get_int', 'number', ['string'], [key]); },
    getString: function (key) { return Module.ccall('dw_web_get_string', 'string', ['string'], [key]); },
  });

  window.Module = {
    canvas: canvas,
    arguments: args,
    duskwardSettings: window.duskwardSettings || {},
    print: function (line) { state.log.push(line); console.log(line); },
    printErr: function (line) { state.log.push(line); console.warn(line); },
    setStatus: function (text) { if (text && !state.otherTab) status.textContent = text; },
    locateFile: function (path) { return path; },
    onRuntimeInitialized: function () { status.style.display = 'none'; state.ready = true; },
    onAbort: function (what) {
      status.style.display = 'flex';
      status.textContent = 'the game stopped: ' + what;
    },
    duskwardSaved: function () { state.saves++; },
    // Another tab has the game (and its save) open: this one waits for it.
    duskwardOtherTab: function (waiting) {
      state.otherTab = waiting;
      status.textContent = waiting ? 'The game is open in another tab.\nClose that tab to play here.' : 'loading…';
    },
    duskwardEnded: function () {
      state.ended = true;
      status.style.display = 'flex';
      status.textContent = 'The game has ended. Reload the page to play again.';
    },
  };

  // --- the background: pause and save at once (the next frame may never come)
  function suspend() { if (state.ready) Module._dw_web_suspend(); }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') suspend();
    else if (matchScenes.test(state.scene)) keepAwake(true);
  });
  addEventListener('pagehide', suspend);

  // --- the phone's keyboard: a real text field has the focus while the game's
  // name entry wants text; what it gets is handed to the game.
  var physicalKey = false;
  typing.addEventListener('keydown', function (e) {
    // A keyboard with keys reaches the game through its own key events.
    physicalKey = e.keyCode !== 229 && e.key !== 'Unidentified';
    if (e.key === 'Enter' && !physicalKey) Module._dw_web_key(13);
  });
  typing.addEventListener('input', function (e) {
    if (physicalKey) { physicalKey = false; typing.value = ''; return; }
    if (e.inputType === 'deleteContentBackward') Module._dw_web_key(8);
    else if (e.data) Module.ccall('dw_web_type', null, ['string'], [e.data]);
    typing.value = '';
  });
  function wantKeyboard(on) {
    if (on && document.activeElement !== typing) typing.focus({ preventScroll: true });
    if (!on && document.activeElement === typing) { typing.blur(); canvas.focus({ preventScroll: true }); }
  }
  // A tap is the moment a phone lets a field open its keyboard.
  canvas.addEventListener('touchend', function () {
    if (state.ready && Module._dw_web_typing()) typing.focus({ preventScroll: true });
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
  function fullScreenLandscape() {
    if (document.fullscreenElement || !document.documentElement.requestFullscreen) return;
    document.documentElement.requestFullscreen({ navigationUI: 'hide' }).then(function () {
      if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
    }).catch(function () { /* not allowed here: the game plays in the page */ });
  }
  function sceneChanged(from, to) {
    if (from === 'menu' && to !== 'menu' && touchDevice) fullScreenLandscape();
    keepAwake(matchScenes.test(to));
  }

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
    }
    if (!state.ended) requestAnimationFrame(watch);
  }
  requestAnimationFrame(watch);

  // --- the offline copy
  if ('serviceWorker' in navigator && params.get('offline') !== '0') {
    addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').catch(function (e) {
        console.warn('duskward: no offline copy (' + e + ')');
      });
    });
  }
})();
