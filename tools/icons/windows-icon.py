#!/usr/bin/env python3
"""Makes server/resources/icons/orvanta.ico, the Windows icon of orvanta-server, from the product
logo server/resources/icons/orvanta.png (generate.mjs renders that from orvanta-logo.svg).

The icon holds the logo at the sizes Windows asks for: 16, 20, 24 and 32 pixels for the
notification area and the toasts at 100 to 200 % scaling, 40, 48 and 64 for Explorer's lists,
and 256 for its large views. Every entry is a PNG image (Windows Vista and later read those);
the 256 entry is the logo's own file, each smaller one the logo averaged down over the area each
of its pixels covers, with premultiplied alpha so that the transparent corners do not darken
the edge.

Only the Python standard library is used, so that the icon can be made wherever the logo can.
Run by hand after the logo changed; the build only uses the committed file.

    tools/icons/windows-icon.py            writes the icon
    tools/icons/windows-icon.py --check    exits 1 when the committed icon is not what it makes
"""

import argparse
import os
import struct
import sys
import zlib

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
LOGO = os.path.join(REPO, 'server', 'resources', 'icons', 'orvanta.png')
ICON = os.path.join(REPO, 'server', 'resources', 'icons', 'orvanta.ico')
SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
PNG_SIGNATURE = b'\x89PNG\r\n\x1a\n'


def read_png(data):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA, non-interlaced PNG."""
    if not data.startswith(PNG_SIGNATURE):
        raise ValueError('not a PNG file')
    pos, header, compressed = len(PNG_SIGNATURE), None, bytearray()
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            compressed += body
        elif kind == b'IEND':
            break
    if header is None:
        raise ValueError('no IHDR chunk')
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise ValueError('only 8-bit RGBA non-interlaced PNG files are read')
    raw = zlib.decompress(bytes(compressed))
    stride, bpp = width * 4, 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                estimate = left + up - corner
                pa, pb, pc = abs(estimate - left), abs(estimate - up), abs(estimate - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + predictor) & 0xFF
            elif kind != 0:
                raise ValueError('unknown PNG filter %d' % kind)
        rows.append(line)
        previous = line
    return width, height, rows


def write_png(width, height, rows):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b''.join(b'\x00' + bytes(row) for row in rows)
    return (PNG_SIGNATURE + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def weights(source, target):
    """For each target index, the (source index, share) pairs of the span it covers."""
    scale = source / target
    result = []
    for t in range(target):
        begin, end = t * scale, (t + 1) * scale
        pairs, s = [], int(begin)
        while s < end and s < source:
            share = min(end, s + 1) - max(begin, s)
            if share > 0:
                pairs.append((s, share / scale))
            s += 1
        result.append(pairs)
    return result


def downscale(width, height, rows, size):
    """The image averaged down to size x size, in premultiplied alpha."""
    premultiplied = []
    for row in rows:
        line = []
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            line.append((r * a, g * a, b * a, a))
        premultiplied.append(line)
    across, down = weights(width, size), weights(height, size)
    narrowed = []
    for line in premultiplied:
        out = []
        for pairs in across:
            acc = [0.0, 0.0, 0.0, 0.0]
            for s, share in pairs:
                pixel = line[s]
                for c in range(4):
                    acc[c] += pixel[c] * share
            out.append(acc)
        narrowed.append(out)
    result = []
    for pairs in down:
        row = bytearray()
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for s, share in pairs:
                pixel = narrowed[s][x]
                for c in range(4):
                    acc[c] += pixel[c] * share
            alpha = acc[3]
            if alpha <= 0:
                row += b'\x00\x00\x00\x00'
                continue
            row += bytes(min(255, round(acc[c] / alpha)) for c in range(3)) + bytes([min(255, round(alpha))])
        result.append(row)
    return result


def icon_images(logo):
    """(size, PNG bytes) per size of the icon."""
    width, height, rows = read_png(logo)
    if (width, height) != (256, 256):
        raise ValueError('the logo is %dx%d, not 256x256' % (width, height))
    return [(size, logo if size == 256 else write_png(size, size, downscale(width, height, rows, size)))
            for size in SIZES]


def read_icon(data):
    """(size, PNG bytes) per entry of an icon file whose entries are PNG images."""
    reserved, kind, count = struct.unpack('<HHH', data[:6])
    if (reserved, kind) != (0, 1):
        raise ValueError('not an icon file')
    images = []
    for i in range(count):
        width, height, _, _, planes, bits, length, offset = struct.unpack('<BBBBHHII', data[6 + 16 * i:22 + 16 * i])
        if width != height or (planes, bits) != (1, 32):
            raise ValueError('entry %d is not a square 32-bit image' % i)
        images.append((width or 256, data[offset:offset + length]))
    return images


def make_icon(images):
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, bodies = b'', b''
    for size, png in images:
        # A size of 256 is written as 0; 32 bits per pixel, one plane.
        entries += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(png), offset)
        bodies += png
        offset += len(png)
    return directory + entries + bodies


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--check', action='store_true', help='compare with the committed icon instead of writing it')
    arguments = parser.parse_args()
    with open(LOGO, 'rb') as file:
        images = icon_images(file.read())
    if arguments.check:
        # The pixels are compared, not the bytes: another zlib may compress the same rows otherwise.
        try:
            with open(ICON, 'rb') as file:
                committed = [(size, read_png(png)) for size, png in read_icon(file.read())]
        except (OSError, ValueError, struct.error, zlib.error) as error:
            print('windows-icon: %s' % error, file=sys.stderr)
            return 1
        if committed != [(size, read_png(png)) for size, png in images]:
            print('windows-icon: %s does not show %s; run tools/icons/windows-icon.py' %
                  (os.path.relpath(ICON, REPO), os.path.relpath(LOGO, REPO)), file=sys.stderr)
            return 1
        print('windows-icon: %s matches the logo (%d sizes)' % (os.path.relpath(ICON, REPO), len(SIZES)))
        return 0
    icon = make_icon(images)
    with open(ICON + '.tmp', 'wb') as file:
        file.write(icon)
    os.replace(ICON + '.tmp', ICON)
    print('windows-icon: wrote %s (%d bytes, %d sizes)' % (os.path.relpath(ICON, REPO), len(icon), len(SIZES)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
