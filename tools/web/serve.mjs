// A static file server for the page, on localhost unless given another
// address to listen on. Port 0 picks a free one; the address is printed
// once listening, so scripts can wait for it.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { networkInterfaces } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

export function serve(root, port = 0, host = '127.0.0.1') {
  const base = resolve(root);
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = normalize(join(base, path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(base)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': kTypes[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
      res.end(body);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    }
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => ok({ server, url: `http://${host}:${server.address().port}/` }));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [root = 'build-web/site', port = '8080', host = '127.0.0.1'] = process.argv.slice(2);
  const { server, url } = await serve(root, Number(port), host);
  if (host === '127.0.0.1') {
    console.log(`Tizzymop is at ${url} (Ctrl+C to stop)`);
  } else {
    // The addresses other machines on this network can open.
    const p = server.address().port;
    const here = Object.values(networkInterfaces()).flat().filter((a) => a.family === 'IPv4' && !a.internal);
    console.log(`Tizzymop is at http://127.0.0.1:${p}/ here, and on this network at:`);
    for (const a of here) console.log(`  http://${a.address}:${p}/`);
    console.log('Over plain http a browser plays it with sound, but gives it no Keyboard Lock (Ctrl+W can close it),');
    console.log('no install and no offline copy: for those put build-web/site on an https host. (Ctrl+C to stop)');
  }
}
