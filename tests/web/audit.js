// What a player's thumb and eye meet on the page now, as a list of faults: run in the page by the
// screen walk (screens_test.py) with the names of the page's pictures. A control is a button, a
// slider or a scroll bar that a touch reaches through the engine's hit test (the topmost raycast
// widget at its centre is itself or one of its own); what lies under another panel drawn over it is
// dimmed and out of reach, and is not judged.
(function audit(pictures, needCards) {
  const view = window.torquelle.view || {};
  const widgets = view.widgets || {};
  const pageW = window.innerWidth, pageH = window.innerHeight;
  const elements = Array.from(document.querySelectorAll('#panels .w')).filter((el) => widgets[el.dataset.id]);
  const rectOf = (el) => el.getBoundingClientRect();
  const shown = (el) => {
    const r = rectOf(el);
    return r.width > 0.5 && r.height > 0.5 && r.right > 0 && r.bottom > 0 && r.left < pageW && r.top < pageH
      && el.style.clipPath !== 'inset(100%)' && getComputedStyle(el).opacity !== '0';
  };
  const faults = [];
  const fault = (el, what) => faults.push(`${el ? el.dataset.path : 'page'}: ${what}`);
  const inside = (r, x, y) => x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  const ownOf = (el, other) => {  // whether `other` is el or lies within it
    for (let w = widgets[other.dataset.id], depth = 0; w && depth < 64; depth++, w = widgets[w.parent]) {
      if (String(w.id ?? '') === el.dataset.id || w === widgets[el.dataset.id]) return true;
    }
    return false;
  };
  const byId = new Map(elements.map((el) => [el.dataset.id, el]));
  for (const [id, w] of Object.entries(widgets)) w.id = id;
  const topAt = (x, y) => {
    let best = null, order = -1;
    for (const el of elements) {
      const w = widgets[el.dataset.id];
      if (!w.raycast || !shown(el) || !inside(rectOf(el), x, y)) continue;
      if (w.order > order) { best = el; order = w.order; }
    }
    return best;
  };
  const centre = (r) => [r.left + r.width / 2, r.top + r.height / 2];
  const backdrop = (el) => { const r = rectOf(el); return r.width * r.height >= 0.98 * pageW * pageH; };
  // Dimmed: under another panel (a canvas of its own) drawn over it.
  const dimmed = (el) => {
    const [x, y] = centre(rectOf(el));
    const top = topAt(x, y);
    return top !== null && !ownOf(el, top) && !ownOf(top, el) && widgets[top.dataset.id].canvas !== widgets[el.dataset.id].canvas
      && widgets[top.dataset.id].order > widgets[el.dataset.id].order;
  };
  const overlays = [];
  for (const b of document.querySelectorAll('#banners .banner')) overlays.push(['an ad banner', b]);
  if (!document.getElementById('touch').hidden) {
    for (const t of document.querySelectorAll('#steer, .pedal')) overlays.push(['the touch controls', t]);
  }
  overlays.push(['the status strip', document.getElementById('status')]);
  const meets = (a, b, slack = 1) => a.left + slack < b.right && b.left + slack < a.right && a.top + slack < b.bottom
    && b.top + slack < a.bottom;

  const controls = [];
  for (const el of elements) {
    const kind = el.dataset.kind;
    if (!['button', 'slider', 'scrollbar'].includes(kind) || !shown(el) || dimmed(el)) continue;
    const r = rectOf(el);
    const [x, y] = centre(r);
    const top = topAt(x, y);
    if (!top || !ownOf(el, top)) {
      fault(el, `its centre reaches ${top ? top.dataset.path : 'nothing'}`);
      continue;
    }
    controls.push(el);
    if (r.width < 43.5 || r.height < 43.5) fault(el, `${r.width.toFixed(0)}x${r.height.toFixed(0)} px, under 44x44`);
    for (const [what, o] of overlays) if (shown(o) && meets(r, o.getBoundingClientRect())) fault(el, `under ${what}`);
  }
  for (let i = 0; i < controls.length; i++) {
    for (let j = i + 1; j < controls.length; j++) {
      const a = controls[i], b = controls[j];
      if (ownOf(a, b) || ownOf(b, a)) continue;
      if (meets(rectOf(a), rectOf(b))) fault(a, `overlaps ${b.dataset.path}`);
    }
  }
  // Texts: the text widgets and the labels that controls carry.
  const names = new Set(pictures);
  let texts = 0;
  for (const el of elements) {
    if (!shown(el) || dimmed(el)) continue;
    const label = el.dataset.kind === 'text' ? el : el.querySelector(':scope > .label');
    if (!label) continue;
    const text = label.textContent.trim();
    if (text === '') continue;
    texts++;
    if (names.has(text) || /^[a-z0-9]+(_[a-z0-9]+)+$/.test(text)) fault(el, `shows a picture's name "${text}"`);
    const px = parseFloat(getComputedStyle(label).fontSize);
    if (px < 11.5) fault(el, `text "${text.slice(0, 24)}" at ${px.toFixed(1)} px, under 12`);
    const box = rectOf(el);
    const range = document.createRange();
    range.selectNodeContents(label);
    const ink = range.getBoundingClientRect();
    if (ink.left < box.left - 1 || ink.right > box.right + 1 || ink.top < box.top - 1 || ink.bottom > box.bottom + 1) {
      fault(el, `text "${text.slice(0, 24)}" spills out of its ${box.width.toFixed(0)}x${box.height.toFixed(0)} box`);
    }
    if (needCards && el.dataset.kind === 'text' && !dimmed(el)) {
      // Something drawn under it within the panel: a card, a face, a picture (a screen-sized
      // backdrop alone is not a card).
      const [x, y] = centre(box);
      const order = widgets[el.dataset.id].order;
      const under = elements.some((o) => o !== el && widgets[o.dataset.id].order < order && shown(o) && !backdrop(o)
        && inside(rectOf(o), x, y) && (o.dataset.sprite || o.classList.contains('tinted')
        || (o.style.background && o.style.background !== 'transparent')));
      if (!under) fault(el, `text "${text.slice(0, 24)}" has no card behind it`);
    }
  }
  return { faults, controls: controls.length, texts };
})
