// The clip preview's choice of address, run in Node on the console's own module with stand-ins for the
// page's FileReader and URL.createObjectURL: a data: address while the address fits in what WebKit
// plays, a blob: address beyond. A clip is only its type and size here, so no test builds 48 MiB.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

// The page loads it as a module; Node takes a .js file for CommonJS, so it is loaded under .mjs.
const copy = join(mkdtempSync(join(tmpdir(), 'quillory-media-address-')), 'media_address.mjs');
copyFileSync(process.env.QUILLORY_MEDIA_ADDRESS_SOURCE, copy);
const { mediaAddress } = await import(pathToFileURL(copy));

const read = [];
globalThis.FileReader = class {
  readAsDataURL(blob) {
    read.push(blob);
    this.result = `data:${blob.type};base64,...`;
    setImmediate(() => this.onload());
  }
};
URL.createObjectURL = (blob) => `blob:${blob.type}/${blob.size}`;

const MiB = 1024 * 1024;
// The longest address WebKit plays is 64 Mi characters: the prefix, then 4 characters for every 3 bytes.
const cases = [
  ['video/mp4', 1 * MiB, 'data'],
  ['video/mp4', 47 * MiB, 'data'],
  ['video/mp4', 50331630, 'data'], // "data:video/mp4;base64," and 67108840 characters: 2 to spare
  ['video/mp4', 50331631, 'blob'],
  ['video/mp4', 48 * MiB, 'blob'], // just over, by its prefix
  ['video/mp4', 63 * MiB, 'blob'],
  ['video/mp4', 64 * MiB, 'blob'],
  ['video/mp4', 65 * MiB, 'blob'],
  ['video/quicktime', 50331627, 'data'], // the longer type leaves fewer bytes
  ['video/quicktime', 50331630, 'blob'],
  ['', 0, 'data'],
];

for (const [type, size, kind] of cases) {
  test(`a ${type || 'typeless'} clip of ${size} bytes plays from a ${kind}: address`, async () => {
    read.length = 0;
    const clip = { type, size };
    const address = await mediaAddress(clip);
    assert.equal(address.split(':')[0], kind);
    if (kind === 'data') assert.deepEqual(read, [clip]);
    else assert.equal(address, `blob:${type}/${size}`);
  });
}
