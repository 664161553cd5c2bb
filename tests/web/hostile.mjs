// Small servers of the test's own on ephemeral 127.0.0.1 ports, for what the devserver cannot
// be made to do from a page: a level side that breaks in a chosen way while still allowing the
// page's origin (without that header the browser hides every answer behind one CORS failure),
// and a promotion side whose frames are written by hand (over the cap, binary, an odd close, a
// connection dropped without a close frame).
import net from "node:net";
import { createHash } from "node:crypto";

function listen(server) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve(server.address().port));
  });
}

// Every socket is ended by stop(), so a stalled answer never keeps node waiting.
function tracked(handle) {
  const sockets = new Set();
  const server = net.createServer((socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
    socket.on("error", () => {});  // the browser hangs up on purpose (aborts, caps)
    handle(socket);
  });
  return {
    server,
    requests: 0,
    async stop() {
      for (const s of sockets) s.destroy();
      await new Promise((r) => server.close(r));
    },
  };
}

const cors = "Access-Control-Allow-Origin: *\r\n";
const head = (status, fields) => `HTTP/1.1 ${status}\r\n${cors}${fields}Connection: close\r\n\r\n`;

// What the level side does with GET /api:
//   feed          answers `feed` (a good server, for comparison)
//   silent        reads the request and never answers
//   stalled-body  answers the headers and the first bytes of the body, then nothing
//   huge-length   an 8 MiB body with its length announced
//   huge-chunked  an endless chunked body (no length)
//   redirect-file a redirect to file:///etc/passwd
export async function startLevelServer(mode, { feed = "[]" } = {}) {
  const t = tracked((socket) => {
    let seen = "";
    socket.on("data", (d) => {
      if (seen.includes("\r\n\r\n")) return;
      seen += d;
      if (!seen.includes("\r\n\r\n")) return;
      if (!t.requests++) t.firstAt = Date.now();
      respond(socket);
    });
  });
  const respond = (socket) => {
    const json = "Content-Type: application/json\r\n";
    switch (mode) {
      case "feed":
        socket.end(head("200 OK", `${json}Content-Length: ${Buffer.byteLength(feed)}\r\n`) + feed);
        break;
      case "silent":
        break;
      case "stalled-body":
        socket.write(head("200 OK", `${json}Content-Length: 4096\r\n`) + "[{\"id\":");
        break;
      case "huge-length": {
        socket.write(head("200 OK", `${json}Content-Length: ${8 << 20}\r\n`));
        pour(socket, Buffer.alloc(64 * 1024, 0x20), 128);
        break;
      }
      case "huge-chunked": {
        socket.write(head("200 OK", `${json}Transfer-Encoding: chunked\r\n`));
        const chunk = Buffer.concat([Buffer.from("10000\r\n"), Buffer.alloc(0x10000, 0x20), Buffer.from("\r\n")]);
        pour(socket, chunk, Infinity);
        break;
      }
      case "redirect-file":
        socket.end(head("302 Found", "Location: file:///etc/passwd\r\nContent-Length: 0\r\n"));
        break;
      default:
        throw new Error("no level mode " + mode);
    }
  };
  const port = await listen(t.server);
  // requestedAt: when the first request had come in whole (Date.now()).
  return { port, host: `127.0.0.1:${port}`, requests: () => t.requests, requestedAt: () => t.firstAt, stop: t.stop };
}

// Writes `chunk` `times` times as fast as the reader takes it, until it hangs up.
function pour(socket, chunk, times) {
  let left = times;
  const more = () => {
    while (left > 0 && !socket.destroyed) {
      left--;
      if (!socket.write(chunk)) return socket.once("drain", more);
    }
  };
  more();
}

// One server-to-client WebSocket frame (servers never mask).
export function frame(opcode, payload) {
  const body = Buffer.isBuffer(payload) ? payload : Buffer.from(payload);
  let header;
  if (body.length < 126) {
    header = Buffer.from([0x80 | opcode, body.length]);
  } else if (body.length < 65536) {
    header = Buffer.alloc(4);
    header[0] = 0x80 | opcode;
    header[1] = 126;
    header.writeUInt16BE(body.length, 2);
  } else {
    header = Buffer.alloc(10);
    header[0] = 0x80 | opcode;
    header[1] = 127;
    header.writeBigUInt64BE(BigInt(body.length), 2);
  }
  return Buffer.concat([header, body]);
}

// The server's own close; the client's answer to it then only ends the connection.
export function sendClose(socket, code, reason = "") {
  const body = Buffer.alloc(2 + Buffer.byteLength(reason));
  body.writeUInt16BE(code, 0);
  body.write(reason, 2);
  socket.closeSent = true;
  socket.write(frame(0x8, body));
}

// Reads the client's frames (masked, as clients must) and drops them, but for a close, which
// it echoes before hanging up, as a polite server does.
function answerCloses(socket, start) {
  let buf = start;
  const take = () => {
    while (buf.length >= 2) {
      const opcode = buf[0] & 0x0f;
      let len = buf[1] & 0x7f, at = 2;
      if (len === 126) { if (buf.length < 4) return; len = buf.readUInt16BE(2); at = 4; }
      else if (len === 127) { if (buf.length < 10) return; len = Number(buf.readBigUInt64BE(2)); at = 10; }
      if (buf.length < at + 4 + len) return;
      const mask = buf.subarray(at, at + 4);
      const payload = Buffer.from(buf.subarray(at + 4, at + 4 + len)).map((b, i) => b ^ mask[i % 4]);
      buf = buf.subarray(at + 4 + len);
      if (opcode === 0x8 && !socket.destroyed) socket.end(socket.closeSent ? undefined : frame(0x8, payload));
    }
  };
  socket.on("data", (d) => { buf = Buffer.concat([buf, d]); take(); });
  take();
}

// The promotion side: accepts the handshake on any path, then `act(socket)` writes what it
// wants. What the client sends is read and dropped; its close is answered.
export async function startPromoServer(act) {
  let connections = 0;
  const t = tracked((socket) => {
    let seen = "";
    const onData = (d) => {
      seen += d.toString("latin1");
      const end = seen.indexOf("\r\n\r\n");
      if (end < 0) return;
      socket.off("data", onData);
      answerCloses(socket, Buffer.from(seen.slice(end + 4), "latin1"));
      const key = /^sec-websocket-key:\s*(\S+)/im.exec(seen.slice(0, end));
      if (!key) return socket.destroy();
      const accept = createHash("sha1").update(key[1] + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest("base64");
      socket.write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
                   `Sec-WebSocket-Accept: ${accept}\r\n\r\n`);
      connections++;
      act(socket);
    };
    socket.on("data", onData);
  });
  const port = await listen(t.server);
  return { port, host: `127.0.0.1:${port}`, connections: () => connections, stop: t.stop };
}
