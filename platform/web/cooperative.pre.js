// The page's side of the cooperative waits (platform/web/Cooperative.cpp): what ends a wait early,
// and a yield that returns at the browser's next task without the timers' minimum delay.
Module.orsaWake = function () {
  if (Module.orsaWaiter) Module.orsaWaiter();
  else Module.orsaWakePending = true;
};
(function () {
  var channel = new MessageChannel();
  var queued = [];
  channel.port1.onmessage = function () {
    var run = queued.shift();
    if (run) run();
  };
  Module.orsaYieldNow = function (run) {
    queued.push(run);
    channel.port2.postMessage(0);
  };
})();
