// Draws the web app's icons (web/icons/icon-192.png, icon-512.png): a road winding up a green
// hill under a dusk sky, in flat shapes that stay readable at a launcher's size.
//   node web/make_icons.mjs web/icons
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { deflateSync } from "node:zlib";

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "ascii");
  data.copy(out, 8);
  out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}
function png(size, pixel) {
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; ++y) {
    raw[y * (size * 4 + 1)] = 0;
    for (let x = 0; x < size; ++x) {
      const [r, g, b] = pixel((x + 0.5) / size, (y + 0.5) / size);
      const at = y * (size * 4 + 1) + 1 + x * 4;
      raw[at] = r; raw[at + 1] = g; raw[at + 2] = b; raw[at + 3] = 255;
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8; header[9] = 6; header[10] = 0; header[11] = 0; header[12] = 0;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header),
                        chunk("IDAT", deflateSync(raw, { level: 9 })), chunk("IEND", Buffer.alloc(0))]);
}
const mix = (a, b, t) => a.map((v, i) => Math.round(v + (b[i] - v) * t));

// u, v in [0, 1], v down. The road's centre line winds from the bottom to the hill's top.
function icon(u, v) {
  const horizon = 0.46 + 0.05 * Math.sin(u * 5.0);
  if (v < horizon) {
    const sun = Math.hypot(u - 0.7, v - 0.3);
    if (sun < 0.11) return [255, 214, 102];
    return mix([34, 52, 96], [244, 140, 82], v / horizon);
  }
  const depth = (v - horizon) / (1 - horizon);  // 0 at the hill's top, 1 at the bottom
  const centre = 0.5 + 0.18 * Math.sin(depth * 4.2) * depth;
  const half = 0.02 + 0.2 * depth;
  const off = Math.abs(u - centre);
  if (off < half) {
    if (off < half * 0.08 && Math.floor(depth * 9) % 2 === 0) return [250, 240, 200];
    return mix([96, 98, 108], [58, 60, 68], depth);
  }
  if (off < half * 1.12) return [230, 230, 230];
  return mix([84, 150, 72], [44, 104, 52], depth);
}

const dir = process.argv[2] ?? "web/icons";
for (const size of [192, 512]) writeFileSync(join(dir, `icon-${size}.png`), png(size, icon));
