// Shared by the browser tests and the benchmark: Debian's Chromium driven by
// playwright-core (no browser download), the page served over HTTP from a
// local server, and varnholt-cli for the reference bytes.
import { chromium } from 'playwright-core';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';

export const chromiumPath = process.env.VARNHOLT_CHROMIUM || '/usr/bin/chromium';

// A browser with a fresh profile; closing the context ends it. The
// context's profile is the folder it names.
export async function launch(options = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), 'varnholt-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    ...options,
    executablePath: chromiumPath,
    headless: true,
    acceptDownloads: true,
    // Root needs --no-sandbox. Chromium's own background connections would
    // be refused on a closed network and stall it; these flags stop them.
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  context.profile = profile;
  return context;
}

// Serves the page file and another page of the same origin (/other.html,
// which holds nothing), and nothing else; returns the page's URL and a closer.
export async function servePage(pageFile) {
  const html = readFileSync(pageFile);
  const server = createServer((request, response) => {
    if (request.url === '/varnholt-web.html' || request.url === '/other.html') {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(request.url === '/other.html' ? '<!DOCTYPE html><link rel="icon" href="data:,"><title>Another page</title>' : html);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/varnholt-web.html`;
  return { url, close: () => new Promise((resolve) => server.close(resolve)) };
}

export async function openPage(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]');
  return page;
}

// Runs varnholt-cli; throws with its message when it fails.
export function cli(cliPath, args, input) {
  const run = spawnSync(cliPath, args, { input });
  if (run.status !== 0)
    throw new Error(`varnholt-cli ${args.join(' ')} failed: ${run.stderr.toString()}`);
  return run;
}

export function cliArgs({ encrypt, level1, level2, codePage }) {
  const args = [encrypt ? 'encrypt' : 'decrypt'];
  if (level1) args.push('-1');
  if (level2) args.push('-2', '--password-stdin', '--codepage', String(codePage || 1252));
  return args;
}
