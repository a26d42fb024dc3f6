// A static server for the browser tests: the page at /web/, the test stand-in and the simulated
// device at /web-test/, on a free port of the loopback interface.
import {createServer} from 'node:http';
import {readFile} from 'node:fs/promises';
import {extname, join, normalize} from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.bmp': 'image/bmp', '.png': 'image/png',
};

export function serve(roots) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    for (const [prefix, folder] of Object.entries(roots)) {
      if (!path.startsWith(prefix)) continue;
      const relative = normalize(path.slice(prefix.length) || 'index.html');
      if (relative.startsWith('..')) break;
      try {
        const body = await readFile(join(folder, relative.endsWith('/') ? relative + 'index.html' : relative));
        response.writeHead(200, {'Content-Type': kTypes[extname(relative)] ?? 'application/octet-stream',
                                 'Cache-Control': 'no-store'});
        response.end(body);
        return;
      } catch (e) {
        break;
      }
    }
    response.writeHead(404);
    response.end();
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({server, origin: `http://127.0.0.1:${server.address().port}`}));
  });
}
