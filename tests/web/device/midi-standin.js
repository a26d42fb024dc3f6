// Test-only stand-in for navigator.requestMIDIAccess, put in front of the page before its own
// scripts run. It hosts the simulated device (device.js, the simulator built for the browser)
// behind MIDIAccess, MIDIInput and MIDIOutput objects that behave as the browser's do: ports keep
// their id across the device's reboots and go "disconnected" and "connected" again, with
// statechange events; sending to a disconnected port throws. The page's address chooses the
// device: ?model=1|2, &fault=KIND:TEXT (repeatable, as orsa_device_fault takes them),
// &midi=refuse (the user refuses System Exclusive) or &midi=none (no Web MIDI at all), and
// &device=off (no device connected).
(function () {
  'use strict';
  var params = new URLSearchParams(location.search);
  var kScriptBase = '/web-test/';
  if (params.get('midi') === 'none') {
    try {
      delete Navigator.prototype.requestMIDIAccess;
    } catch (e) {}
    Object.defineProperty(navigator, 'requestMIDIAccess', {value: undefined});
    return;
  }

  // Deliveries in order, each at the browser's next task, as MIDI arrives from another process.
  var channel = new MessageChannel();
  var deliveries = [];
  channel.port1.onmessage = function () {
    var delivery = deliveries.shift();
    if (delivery) delivery();
  };
  function later(run) {
    deliveries.push(run);
    channel.port2.postMessage(0);
  }

  function Port(access, type, id) {
    var port = new EventTarget();
    port.type = type;
    port.id = id;
    port.name = '';
    port.manufacturer = 'ORSA';
    port.version = '1.0';
    port.state = 'disconnected';
    port.connection = 'closed';
    port.onmidimessage = null;
    port.onstatechange = null;
    port.open = function () {
      port.connection = port.state === 'connected' ? 'open' : 'pending';
      return Promise.resolve(port);
    };
    port.close = function () {
      port.connection = 'closed';
      return Promise.resolve(port);
    };
    if (type === 'output') {
      port.send = function (data) {
        if (port.state !== 'connected') {
          throw new DOMException('The port is not connected.', 'InvalidStateError');
        }
        var bytes = Uint8Array.from(data);
        access.hostSent++;
        later(function () {
          var device = access.device;
          var pointer = device._malloc(bytes.length);
          device.HEAPU8.set(bytes, pointer);
          device._orsa_device_receive(pointer, bytes.length);
          device._free(pointer);
        });
      };
    }
    return port;
  }

  function MidiAccess(device) {
    var access = new EventTarget();
    access.device = device;
    access.sysexEnabled = true;
    access.inputs = new Map();
    access.outputs = new Map();
    access.onstatechange = null;
    access.events = [];
    access.hostSent = 0;
    access.deviceSent = 0;
    function changed(port, state) {
      if (port.state === state) return;
      port.state = state;
      if (state === 'connected' && port.connection === 'pending') port.connection = 'open';
      access.events.push(state + ' ' + port.type + ' ' + port.name);
      var event = new Event('statechange');
      event.port = port;
      if (typeof access.onstatechange === 'function') access.onstatechange(event);
      access.dispatchEvent(event);
      if (typeof port.onstatechange === 'function') port.onstatechange(event);
    }
    function portNamed(map, type, name) {
      var id = type + '-' + name;
      if (!map.has(id)) {
        var port = Port(access, type, id);
        port.name = name;
        map.set(id, port);
      }
      return map.get(id);
    }
    device.onPublish = function (inputName, outputName) {
      later(function () {
        changed(portNamed(access.inputs, 'input', inputName), 'connected');
        if (outputName !== null) changed(portNamed(access.outputs, 'output', outputName), 'connected');
      });
    };
    device.onWithdraw = function () {
      later(function () {
        access.inputs.forEach(function (port) { changed(port, 'disconnected'); });
        access.outputs.forEach(function (port) { changed(port, 'disconnected'); });
      });
    };
    device.onSend = function (bytes) {
      access.deviceSent++;
      later(function () {
        access.inputs.forEach(function (port) {
          if (port.state !== 'connected' || port.connection === 'closed') return;
          var event = new Event('midimessage');
          event.data = bytes;
          if (typeof port.onmidimessage === 'function') port.onmidimessage(event);
          port.dispatchEvent(event);
        });
      });
    };
    return access;
  }

  var loading = null;
  function loadDevice() {
    if (loading) return loading;
    loading = new Promise(function (resolve, reject) {
      var script = document.createElement('script');
      script.src = kScriptBase + 'device.js';
      script.onload = function () {
        OrsaDevice({locateFile: function (file) { return kScriptBase + file; }}).then(resolve, reject);
      };
      script.onerror = reject;
      document.head.appendChild(script);
    });
    return loading;
  }

  var granted = null;
  var standin = function requestMIDIAccess(options) {
    if (params.get('midi') === 'refuse' && options && options.sysex) {
      return Promise.reject(new DOMException('System Exclusive refused.', 'NotAllowedError'));
    }
    if (granted) return granted;
    granted = loadDevice().then(function (device) {
      var model = (params.get('model') || '2').charCodeAt(0);
      device.ccall('orsa_device_configure', 'number', ['number', 'string'],
                   [model, params.get('profile') || 'instant']);
      params.getAll('fault').forEach(function (fault) {
        var colon = fault.indexOf(':');
        var failed = device.ccall('orsa_device_fault', 'number', ['string', 'string'],
                                  [fault.slice(0, colon), fault.slice(colon + 1)]);
        if (failed) throw new Error('fault not understood: ' + fault);
      });
      var access = MidiAccess(device);
      window.orsaStandin = {access: access, device: device};
      if (params.get('device') !== 'off') device._orsa_device_power_on();
      return access;
    });
    return granted;
  };
  Object.defineProperty(Navigator.prototype, 'requestMIDIAccess', {value: standin, configurable: true});
})();
