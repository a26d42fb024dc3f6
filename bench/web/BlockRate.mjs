// Blocks per second from a session recording: the firmware blocks sent, over the time from each
// run of blocks' first send to the device's answer to its last (a run ends at any other message
// the host sends), so that the restarts and the other requests between components are left out.
export function blockRate(recording) {
  let blocks = 0;
  let spent = 0;
  let runStart = null;
  let lastAnswer = null;
  let lastWasBlock = false;
  const close = () => {
    if (runStart !== null && lastAnswer !== null) spent += lastAnswer - runStart;
    runStart = null;
    lastAnswer = null;
  };
  for (const line of recording.split('\n')) {
    const [time, kind, , message = ''] = line.split('\t');
    const micros = Number(time);
    if (!Number.isFinite(micros)) continue;
    if (kind === '->') {
      if (message.startsWith('block=')) {
        blocks++;
        if (runStart === null) runStart = micros;
        lastWasBlock = true;
      } else {
        close();
        lastWasBlock = false;
      }
    } else if (kind === '<-' && lastWasBlock) {
      lastAnswer = micros;
    }
  }
  close();
  return {blocks, seconds: spent / 1e6, perSecond: spent > 0 ? blocks / (spent / 1e6) : 0};
}
