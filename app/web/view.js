// The page's drawing of the updater window (WebView.cpp): dialog template 140 laid out in dialog
// units (CSS variables --dlu-x and --dlu-y, from the dialog font's size), boxes as modal dialogs.
// Button presses wait in a queue for the window's loop.
mergeInto(LibraryManager.library, {
  $OrsaView: {
    controls: [],
    commands: [],
    boxAnswer: -1,
    closeEnabled: true,
    element: function (id) {
      return document.getElementById('c' + id);
    },
    press: function (id) {
      OrsaView.commands.push(id);
      Module.orsaWake();
    },
  },

  orsa_view_control__deps: ['$OrsaView'],
  orsa_view_control: function (id, kind, x, y, width, height, text, align, wordEllipsis) {
    OrsaView.controls.push({id: id, kind: kind, x: x, y: y, width: width, height: height,
                            text: UTF8ToString(text), align: align, ellipsis: wordEllipsis});
  },

  orsa_view_build__deps: ['$OrsaView'],
  orsa_view_build: function (width, height, caption) {
    var kinds = ['button', 'div', 'progress', 'fieldset', 'img'];
    var aligns = ['left', 'center', 'right'];
    var client = document.getElementById('client');
    client.textContent = '';
    client.style.setProperty('--width', width);
    client.style.setProperty('--height', height);
    OrsaView.controls.forEach(function (c) {
      var e = document.createElement(kinds[c.kind]);
      e.className = 'control ' + kinds[c.kind];
      if (c.id >= 0) e.id = 'c' + c.id;
      e.style.setProperty('--x', c.x);
      e.style.setProperty('--y', c.y);
      e.style.setProperty('--w', c.width);
      e.style.setProperty('--h', c.height);
      if (c.kind !== 0) e.style.textAlign = aligns[c.align];
      if (c.ellipsis) e.classList.add('ellipsis');
      if (c.kind === 0) {
        e.type = 'button';
        e.textContent = c.text;
        e.addEventListener('click', function () {
          OrsaView.press(c.id);
        });
      } else if (c.kind === 1) {
        e.textContent = c.text;
        // The status line is read out as it changes.
        if (c.id === 1007) e.setAttribute('role', 'status');
      } else if (c.kind === 2) {
        e.setAttribute('aria-labelledby', 'c1007');
        e.max = 100;
        e.value = 0;
      } else if (c.kind === 4) {
        e.src = '153.bmp';
        e.alt = '';
      }
      client.appendChild(e);
    });
    OrsaView.controls = [];
    document.getElementById('caption').textContent = UTF8ToString(caption);
    Module.orsaPress = OrsaView.press;
    var close = document.getElementById('close');
    close.onclick = function () {
      if (OrsaView.closeEnabled) OrsaView.press(2);
    };
    document.getElementById('window').hidden = false;
    document.getElementById('closed').hidden = true;
  },

  orsa_view_caption: function (text) {
    document.getElementById('caption').textContent = UTF8ToString(text);
  },
  // Each call touches the page only when something changes: the window sets its labels and the
  // bar once a block, and every change costs the browser a new layout.
  orsa_view_text__deps: ['$OrsaView'],
  orsa_view_text: function (id, text) {
    var e = OrsaView.element(id);
    var value = UTF8ToString(text);
    if (e && e.textContent !== value) e.textContent = value;
  },
  orsa_view_show__deps: ['$OrsaView'],
  orsa_view_show: function (id, shown) {
    var e = OrsaView.element(id);
    var visibility = shown ? '' : 'hidden';
    if (e && e.style.visibility !== visibility) e.style.visibility = visibility;
  },
  orsa_view_enable__deps: ['$OrsaView'],
  orsa_view_enable: function (id, enabled) {
    var e = OrsaView.element(id);
    if (!e) return;
    if (e.tagName === 'BUTTON' && e.disabled === !!enabled) e.disabled = !enabled;
    if (e.classList.contains('disabled') === !!enabled) e.classList.toggle('disabled', !enabled);
  },
  orsa_view_bold__deps: ['$OrsaView'],
  orsa_view_bold: function (id, bold) {
    var e = OrsaView.element(id);
    var weight = bold ? '700' : '400';
    if (e && e.style.fontWeight !== weight) e.style.fontWeight = weight;
  },
  orsa_view_progress__deps: ['$OrsaView'],
  orsa_view_progress: function (position) {
    var e = OrsaView.element(1010);
    if (e && e.value !== position) {
      e.value = position;
      e.textContent = position + ' %';
    }
  },
  orsa_view_enable_close__deps: ['$OrsaView'],
  orsa_view_enable_close: function (enabled) {
    OrsaView.closeEnabled = !!enabled;
    document.getElementById('close').disabled = !enabled;
  },

  orsa_view_box__deps: ['$OrsaView'],
  orsa_view_box: function (text, icon, question, code) {
    OrsaView.boxAnswer = -1;
    Module.orsaShowBox(UTF8ToString(text), icon, !!question, code, function (answer) {
      OrsaView.boxAnswer = answer;
      Module.orsaWake();
    });
  },
  orsa_view_box_answer__deps: ['$OrsaView'],
  orsa_view_box_answer: function () {
    return OrsaView.boxAnswer;
  },
  orsa_view_ended: function (result) {
    Module.orsaWindowEnded(result);
  },
  orsa_view_next_command__deps: ['$OrsaView'],
  orsa_view_next_command: function () {
    return OrsaView.commands.length ? OrsaView.commands.shift() : 0;
  },
  orsa_view_command_pending__deps: ['$OrsaView'],
  orsa_view_command_pending: function () {
    return OrsaView.commands.length ? 1 : 0;
  },
});
