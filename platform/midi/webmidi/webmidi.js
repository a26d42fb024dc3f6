// The browser's side of the Web MIDI backend (WebMidiDriver.cpp). The page puts the MIDIAccess
// object, granted with System Exclusive, in Module.midiAccess before the updater starts. What the
// ports deliver waits in a queue until the updater's main fiber takes it; every arrival and every
// port that comes or goes ends the updater's wait at once.
mergeInto(LibraryManager.library, {
  $OrsaWebMidi__postset: 'OrsaWebMidi.init();',
  $OrsaWebMidi: {
    listings: [[], []],
    open: {},
    nextHandle: 1,
    received: [],
    init: function () {},
    access: function () {
      var access = Module.midiAccess;
      if (access && !access.orsaWatched) {
        access.orsaWatched = true;
        access.addEventListener('statechange', function () {
          Module.orsaWake();
        });
      }
      return access;
    },
    ports: function (direction) {
      var access = OrsaWebMidi.access();
      if (!access) return [];
      var map = direction === 0 ? access.inputs : access.outputs;
      var list = [];
      map.forEach(function (port) {
        if (port.state === 'connected') list.push(port);
      });
      return list;
    },
    find: function (direction, id) {
      var found = null;
      OrsaWebMidi.ports(direction).forEach(function (port) {
        if (port.id === id) found = port;
      });
      return found;
    },
  },

  orsa_webmidi_list__deps: ['$OrsaWebMidi'],
  orsa_webmidi_list: function (direction) {
    OrsaWebMidi.listings[direction] = OrsaWebMidi.ports(direction);
    return OrsaWebMidi.listings[direction].length;
  },

  // What of port `index` of the last listing: 0 its name, 1 its id; a string the caller frees.
  orsa_webmidi_listed__deps: ['$OrsaWebMidi', 'malloc'],
  orsa_webmidi_listed: function (direction, index, what) {
    var port = OrsaWebMidi.listings[direction][index];
    if (!port) return 0;
    var text = String(what === 0 ? port.name || '' : port.id);
    var length = lengthBytesUTF8(text) + 1;
    var buffer = _malloc(length);
    stringToUTF8(text, buffer, length);
    return buffer;
  },

  // Opens the connected port with this id; its handle, or 0 when it is not there now.
  orsa_webmidi_open__deps: ['$OrsaWebMidi'],
  orsa_webmidi_open: function (direction, idPointer) {
    var port = OrsaWebMidi.find(direction, UTF8ToString(idPointer));
    if (!port) return 0;
    var handle = OrsaWebMidi.nextHandle++;
    OrsaWebMidi.open[handle] = port;
    if (direction === 0) {
      port.onmidimessage = function (event) {
        if (OrsaWebMidi.open[handle] !== port) return;
        OrsaWebMidi.received.push({handle: handle, data: event.data});
        Module.orsaWake();
      };
    }
    try {
      var opening = port.open();
      if (opening && opening.catch) opening.catch(function () {});
    } catch (e) {
      delete OrsaWebMidi.open[handle];
      return 0;
    }
    return handle;
  },

  orsa_webmidi_close__deps: ['$OrsaWebMidi'],
  orsa_webmidi_close: function (handle) {
    var port = OrsaWebMidi.open[handle];
    if (!port) return;
    delete OrsaWebMidi.open[handle];
    if (port.type === 'input') port.onmidimessage = null;
    OrsaWebMidi.received = OrsaWebMidi.received.filter(function (m) {
      return m.handle !== handle;
    });
    try {
      var closing = port.close();
      if (closing && closing.catch) closing.catch(function () {});
    } catch (e) {}
  },

  // Hands one whole message to the browser; 0 when it took it.
  orsa_webmidi_send__deps: ['$OrsaWebMidi'],
  orsa_webmidi_send: function (handle, bytes, length) {
    var port = OrsaWebMidi.open[handle];
    if (!port || port.state !== 'connected') return 1;
    try {
      port.send(HEAPU8.slice(bytes, bytes + length));
      return 0;
    } catch (e) {
      // A port that vanished meanwhile, or System Exclusive not granted.
      return 1;
    }
  },

  // The length of the oldest received message, 0 when none waits.
  orsa_webmidi_pending_length__deps: ['$OrsaWebMidi'],
  orsa_webmidi_pending_length: function () {
    var next = OrsaWebMidi.received[0];
    return next ? next.data.length : 0;
  },

  // Takes the oldest received message into `bytes`; returns its port's handle.
  orsa_webmidi_take__deps: ['$OrsaWebMidi'],
  orsa_webmidi_take: function (bytes) {
    var next = OrsaWebMidi.received.shift();
    HEAPU8.set(next.data, bytes);
    return next.handle;
  },
});
