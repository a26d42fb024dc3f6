// The block rate of a session recording written by a desktop program (orsa-updater-cli --record).
//   node bench/web/desktop-rate.mjs RECORDING
import {readFileSync} from 'node:fs';
import {blockRate} from './BlockRate.mjs';

const rate = blockRate(readFileSync(process.argv[2], 'utf8'));
console.log(JSON.stringify({blocks: rate.blocks, blockSeconds: +rate.seconds.toFixed(2),
                            blocksPerSecond: Math.round(rate.perSecond)}));
