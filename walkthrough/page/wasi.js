// SPDX-License-Identifier: MIT
//
// The WASI calls exchange-demo.wasm imports, and nothing more: standard
// output and error are kept in memory, standard input is empty, there is
// no environment and no file. A test checks that this covers every import
// the module declares.

export function createWasi() {
  const SUCCESS = 0;
  const BADF = 8;
  const SPIPE = 70;
  const CHARACTER_DEVICE = 2;

  class Exit extends Error {
    constructor(code) {
      super(`exit ${code}`);
      this.code = code;
    }
  }

  let memory = null;
  const written = { 1: [], 2: [] };
  const view = () => new DataView(memory.buffer);
  const isStandard = (fd) => fd >= 0 && fd <= 2;

  const imports = {
    environ_sizes_get(countAt, sizeAt) {
      view().setUint32(countAt, 0, true);
      view().setUint32(sizeAt, 0, true);
      return SUCCESS;
    },
    environ_get() {
      return SUCCESS;
    },
    fd_fdstat_get(fd, at) {
      if (!isStandard(fd)) return BADF;
      const data = view();
      data.setUint8(at, CHARACTER_DEVICE);
      data.setUint16(at + 2, 0, true);
      data.setBigUint64(at + 8, 0x1fffffffn, true);
      data.setBigUint64(at + 16, 0n, true);
      return SUCCESS;
    },
    fd_read(fd, iovs, count, readAt) {
      if (fd !== 0) return BADF;
      view().setUint32(readAt, 0, true);
      return SUCCESS;
    },
    fd_write(fd, iovs, count, writtenAt) {
      if (fd !== 1 && fd !== 2) return BADF;
      const data = view();
      let total = 0;
      for (let i = 0; i < count; i += 1) {
        const start = data.getUint32(iovs + 8 * i, true);
        const length = data.getUint32(iovs + 8 * i + 4, true);
        written[fd].push(new Uint8Array(memory.buffer, start, length).slice());
        total += length;
      }
      data.setUint32(writtenAt, total, true);
      return SUCCESS;
    },
    fd_seek(fd) {
      return isStandard(fd) ? SPIPE : BADF;
    },
    fd_close(fd) {
      return isStandard(fd) ? SUCCESS : BADF;
    },
    proc_exit(code) {
      throw new Exit(code);
    },
    // Imported by the module Debian 13's wasi-libc builds, not Debian 12's.
    random_get(at, length) {
      const bytes = new Uint8Array(memory.buffer, at, length);
      for (let i = 0; i < length; i += 65536) crypto.getRandomValues(bytes.subarray(i, i + 65536));
      return SUCCESS;
    },
  };

  const text = (chunks) => {
    const decoder = new TextDecoder();
    return chunks.map((chunk) => decoder.decode(chunk, { stream: true })).join('') + decoder.decode();
  };

  return {
    imports: { wasi_snapshot_preview1: imports },
    // Runs a command module's _start; returns its exit status.
    run(instance) {
      memory = instance.exports.memory;
      try {
        instance.exports._start();
        return 0;
      } catch (error) {
        if (error instanceof Exit) return error.code;
        throw error;
      }
    },
    stdout: () => text(written[1]),
    stderr: () => text(written[2]),
  };
}
