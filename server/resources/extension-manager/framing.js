'use strict';
// The pipe between the server and this process carries frames: a 4-byte big-endian length N, then
// N bytes of UTF-8 JSON, back to back. Both directions refuse bodies above MAX_FRAME_SIZE, the
// limit every channel of the program shares; a refused header ends the stream, since what follows
// it can no longer be cut into frames.

const MAX_FRAME_SIZE = 16 * 1024 * 1024;
const HEADER_SIZE = 4;

function frameTooLargeError(length) {
  return `Message of ${length} bytes exceeds the limit of ${MAX_FRAME_SIZE} bytes`;
}

// One frame holding the JSON text of `message`, or null when its body would be above the limit
// (`tooLarge` then receives the body's size).
function encodeFrame(message, tooLarge) {
  return encodeTextFrame(JSON.stringify(message), tooLarge);
}

// The same for a message that is already JSON text.
function encodeTextFrame(text, tooLarge) {
  const body = Buffer.from(text, 'utf8');
  if (body.length > MAX_FRAME_SIZE) {
    if (tooLarge) tooLarge(body.length);
    return null;
  }
  const frame = Buffer.allocUnsafe(HEADER_SIZE + body.length);
  frame.writeUInt32BE(body.length, 0);
  body.copy(frame, HEADER_SIZE);
  return frame;
}

// Cuts a stream that arrives in arbitrary chunks back into frame bodies. Chunks are kept as they
// came and joined once per frame, so a large frame arriving in small pieces is copied once.
class FrameReader {
  constructor(onFrame, onRefused) {
    this.onFrame = onFrame;
    this.onRefused = onRefused;
    this.chunks = [];
    this.size = 0;
    this.expected = -1; // body length of the frame being received, -1 before its header
    this.refused = false;
  }

  push(chunk) {
    if (this.refused) return;
    this.chunks.push(chunk);
    this.size += chunk.length;
    for (;;) {
      if (this.expected < 0) {
        if (this.size < HEADER_SIZE) return;
        const length = this.take(HEADER_SIZE).readUInt32BE(0);
        if (length > MAX_FRAME_SIZE) {
          this.refused = true;
          this.chunks = [];
          this.size = 0;
          this.onRefused(length);
          return;
        }
        this.expected = length;
      }
      if (this.size < this.expected) return;
      const body = this.take(this.expected);
      this.expected = -1;
      this.onFrame(body);
      if (this.refused) return;
    }
  }

  take(count) {
    let taken;
    if (this.chunks[0].length >= count) {
      taken = this.chunks[0].subarray(0, count);
    } else {
      const parts = [];
      let gathered = 0;
      for (const chunk of this.chunks) {
        parts.push(chunk);
        gathered += chunk.length;
        if (gathered >= count) break;
      }
      taken = Buffer.concat(parts, gathered).subarray(0, count);
    }
    // Drop what was taken from the front of the chunk list.
    let left = count;
    while (left > 0) {
      const first = this.chunks[0];
      if (first.length <= left) {
        left -= first.length;
        this.chunks.shift();
      } else {
        this.chunks[0] = first.subarray(left);
        left = 0;
      }
    }
    this.size -= count;
    return taken;
  }
}

module.exports = { MAX_FRAME_SIZE, HEADER_SIZE, frameTooLargeError, encodeFrame, encodeTextFrame, FrameReader };
