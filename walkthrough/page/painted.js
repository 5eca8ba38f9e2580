// SPDX-License-Identifier: MIT
//
// Whether the header is already on screen when navigation is read. The
// browser may paint while it reads the scripts; the first frame's callback
// runs just before that frame is painted, so once it has run the step can
// be drawn at once instead of after the rest of the page is read.

export const Painted = (() => {
  let framed = false;
  requestAnimationFrame(() => { framed = true; });
  return { already: () => framed };
})();
