// The updater page: checks for Web MIDI, takes the browser's lock of the application (one updater
// per browser, as the desktop's named lock allows one per system), asks for MIDI access with
// System Exclusive, and then runs the updater (updater.js, the WebAssembly build) in the window
// drawn by view.js.
'use strict';

(function () {
  var kLockName = 'ORSA Kestrel Updater';
  var kIcons = ['error', 'information', 'question'];
  var kTexts = {
    noWebMidi: 'This browser has no Web MIDI, so the updater cannot reach the device. Open this ' +
        'page in Chrome, Edge or Opera, or in Firefox once the site may use MIDI devices.',
    refused: 'The browser did not allow MIDI access with System Exclusive messages, which the ' +
        'updater needs to talk to the device. Allow MIDI devices for this site (in the address ' +
        'bar\'s site settings) and reload the page.',
    secondTab: 'The updater is already open in another tab or window of this browser. Close it ' +
        'there, or use that one.',
    failed: 'The updater stopped unexpectedly. Reload the page to start it again.',
  };

  function notice(text, kind) {
    var element = document.getElementById('notice');
    element.textContent = text;
    element.dataset.kind = kind;
    element.hidden = false;
    document.body.dataset.state = kind;
  }

  function downloadRecording(Module) {
    var text = UTF8(Module, Module._orsa_web_recording(), Module._orsa_web_recording_length());
    var blob = new Blob([text], {type: 'text/plain'});
    var link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    var stamp = new Date().toISOString().replace(/[:.]/g, '-');
    link.download = 'orsa-session-' + stamp + '.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () {
      URL.revokeObjectURL(link.href);
    }, 10000);
  }

  function UTF8(Module, pointer, length) {
    return new TextDecoder().decode(Module.HEAPU8.subarray(pointer, pointer + length));
  }

  function showBox(Module, text, icon, question, code, answered) {
    var box = document.getElementById('box');
    box.className = kIcons[icon] || '';
    box.dataset.code = code >= 0 ? String(code) : '';
    document.getElementById('box-text').textContent = text;
    document.getElementById('box-yes').hidden = !question;
    document.getElementById('box-no').hidden = !question;
    document.getElementById('box-ok').hidden = question;
    // After an error the session so far can be kept for the device's service.
    var offer = icon === 0;
    document.getElementById('box-recording').hidden = !offer;
    document.getElementById('box-download').onclick = function (event) {
      event.preventDefault();
      downloadRecording(Module);
    };
    box.oncancel = function (event) {
      // Escape closes an information box; a question wants its answer.
      if (question) event.preventDefault();
    };
    box.onclose = function () {
      box.onclose = null;
      answered(box.returnValue === '0' ? 0 : 1);
    };
    box.returnValue = '';
    box.showModal();
    (question ? document.getElementById('box-no') : document.getElementById('box-ok')).focus();
  }

  function run(Module) {
    document.body.dataset.state = 'running';
    Module.ccall('orsa_web_run', null, [], [], {async: true}).then(function () {
      document.getElementById('window').hidden = true;
      document.getElementById('closed').hidden = false;
      document.body.dataset.state = 'closed';
    }, function (error) {
      notice(kTexts.failed, 'failed');
      console.error(error);
    });
  }

  function start(access) {
    var Module = (window.Module = window.Module || {});
    Module.midiAccess = access;
    Module.orsaShowBox = function (text, icon, question, code, answered) {
      showBox(Module, text, icon, question, code, answered);
    };
    Module.orsaWindowEnded = function () {};
    Module.onRuntimeInitialized = function () {
      document.getElementById('again').onclick = function () {
        run(Module);
      };
      run(Module);
    };
    var script = document.createElement('script');
    script.src = 'updater.js';
    document.body.appendChild(script);
  }

  function requestAccess() {
    navigator.requestMIDIAccess({sysex: true}).then(start, function (error) {
      console.warn('MIDI access refused:', error && error.name);
      notice(kTexts.refused, 'refused');
    });
  }

  window.addEventListener('keydown', function (event) {
    var box = document.getElementById('box');
    if (event.key === 'Escape' && !box.open && window.Module && Module.orsaPress) {
      Module.orsaPress(2);
    }
  });

  // While the window cannot be closed (an update run), leaving the page asks first: a device
  // stopped halfway stays in update mode until the updater runs again.
  window.addEventListener('beforeunload', function (event) {
    var close = document.getElementById('close');
    if (document.body.dataset.state === 'running' && close.disabled) {
      event.preventDefault();
      event.returnValue = '';
    }
  });

  if (typeof navigator.requestMIDIAccess !== 'function') {
    notice(kTexts.noWebMidi, 'no-web-midi');
    return;
  }
  if (!navigator.locks) {
    // Without Web Locks (an old browser) nothing can keep a second tab out; the device's own
    // lock within this updater still holds.
    requestAccess();
    return;
  }
  navigator.locks.request(kLockName, {ifAvailable: true}, function (lock) {
    if (!lock) {
      notice(kTexts.secondTab, 'second-tab');
      return undefined;
    }
    requestAccess();
    // Held for as long as the page is open.
    return new Promise(function () {});
  });
})();
