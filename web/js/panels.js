// The engine's UI canvases as HTML: one absolutely placed element per widget, laid out from its
// screen rectangle and scaled to the window, stacked by the widgets' draw order. The elements take
// no pointer input themselves: clicks go raw to the server, which hit-tests them.
import { screenRectToPage } from './coords.js';
import { categoryOf, rgba } from './icons.js';

// Pictures that stretch to their box (faces, frames, bars); the others keep their shape.
const stretchy = new Set(['button', 'button_play', 'pill', 'button_default', 'button_selected', 'level_button', 'panel', 'backdrop', 'bar',
  'loading_bar', 'selector', 'reward_highlight', 'mode_glow', 'level_glow', 'reward_day', 'reward_preview', 'piece_bg']);
// The picture of a reward category.
const iconOfCategory = { gold: 'gold', coins: 'coin', money: 'money', energy: 'energy', life: 'life', gems: 'gem1',
  diamonds: 'diamond', stars: 'star' };

// A sprite's name as a picture's file name: plain lower-case words only.
function pictureName(sprite) {
  return typeof sprite === 'string' && /^[a-z0-9_]+$/.test(sprite) ? sprite : '';
}

export class Panels {
  constructor(root) {
    this.root = root;
    this.elements = new Map();  // widget id -> { el, key }
  }

  update(view, page) {
    const widgets = view.widgets || {};
    const canvases = view.canvases || {};
    const screen = view.screen || page;
    const seen = new Set();
    for (const id of Object.keys(widgets)) {
      const w = widgets[id];
      const canvas = canvases[w.canvas];
      if (canvas && canvas.shown === false) continue;
      seen.add(id);
      const clip = this.clipRect(widgets, w);
      const key = JSON.stringify([w, clip, page.w, page.h, screen.w, screen.h]);
      let entry = this.elements.get(id);
      if (!entry) {
        entry = { el: document.createElement('div'), key: '' };
        this.root.appendChild(entry.el);
        this.elements.set(id, entry);
      }
      if (entry.key === key) continue;
      entry.key = key;
      this.draw(entry.el, id, w, widgets, screen, page, clip);
    }
    for (const [id, entry] of this.elements) {
      if (!seen.has(id)) {
        entry.el.remove();
        this.elements.delete(id);
      }
    }
  }

  // The rectangle of the nearest scroll view above a widget: what it is cut to.
  clipRect(widgets, w) {
    let parent = widgets[w.parent];
    for (let depth = 0; parent && depth < 64; depth++) {
      if (parent.kind === 'scroll') return parent.rect;
      parent = widgets[parent.parent];
    }
    return null;
  }

  path(widgets, w) {
    const names = [w.name];
    let parent = widgets[w.parent];
    for (let depth = 0; parent && depth < 64; depth++) {
      names.unshift(parent.name);
      parent = widgets[parent.parent];
    }
    return names.join('/');
  }

  draw(el, id, w, widgets, screen, page, clip) {
    const box = screenRectToPage(w.rect || [0, 0, 0, 0], screen, page);
    const kind = w.kind || 'panel';
    el.className = `w ${kind}`;
    el.dataset.id = id;
    el.dataset.name = w.name || '';
    el.dataset.path = this.path(widgets, w);
    el.dataset.kind = kind;
    el.style.left = `${box.left}px`;
    el.style.top = `${box.top}px`;
    el.style.width = `${box.width}px`;
    el.style.height = `${box.height}px`;
    el.style.zIndex = String(w.order || 0);
    el.textContent = '';
    el.style.background = '';
    el.style.color = '';
    el.style.fontSize = '';
    el.style.clipPath = '';
    if (clip) {
      const c = screenRectToPage(clip, screen, page);
      const top = c.top - box.top, left = c.left - box.left;
      const bottom = box.top + box.height - (c.top + c.height), right = box.left + box.width - (c.left + c.width);
      el.style.clipPath = `inset(${Math.max(0, top)}px ${Math.max(0, right)}px ${Math.max(0, bottom)}px ${Math.max(0, left)}px)`;
      if (box.top + box.height <= c.top || box.top >= c.top + c.height) el.style.clipPath = 'inset(100%)';
    }
    const scale = page.h / (screen.h || page.h);
    const covers = box.width * box.height >= 0.5 * page.w * page.h;
    switch (kind) {
      case 'text': this.drawText(el, w, scale); break;
      case 'button': this.drawImage(el, w, 'button'); el.classList.toggle('off', w.interactable === false); break;
      case 'slider': case 'scrollbar': this.drawSlider(el, w, box); break;
      case 'image': this.drawImage(el, w, covers ? 'backdrop' : 'image'); break;
      default: break;  // panels and scroll views are layout only: what they hold draws
    }
    if (kind !== 'text' && w.interactable === false && kind !== 'button') el.classList.add('off');
    // A control that carries its own label (a button with a text on the same object).
    if (kind !== 'text' && typeof w.text === 'string' && w.text !== '') {
      const label = document.createElement('span');
      label.className = 'label';
      label.textContent = w.text;
      label.style.fontSize = `${Math.max(6, (w.size || 24) * scale)}px`;
      el.appendChild(label);
    }
  }

  drawText(el, w, scale) {
    el.textContent = w.text || '';
    el.style.color = rgba(w.color || [1, 1, 1, 1]);
    el.style.fontSize = `${Math.max(6, (w.size || 24) * scale)}px`;
    const align = (w.align || 'center').toLowerCase();
    if (align.includes('left')) el.classList.add('left');
    else if (align.includes('right')) el.classList.add('right');
    else el.classList.add('center');
    el.style.alignItems = align.includes('upper') || align.includes('top') ? 'flex-start'
      : align.includes('lower') || align.includes('bottom') ? 'flex-end' : 'center';
  }

  // An image or a button's image. A named sprite draws as its picture (web/img/NAME.svg), never as
  // its name; a tint other than white colours it (a paint shop's colour button shows its colour).
  // An image without a sprite draws in the page's style for its part: a button face, a backdrop
  // over what is under a panel, a plain box.
  drawImage(el, w, part) {
    const colour = w.color || [1, 1, 1, 1];
    const white = colour[0] > 0.99 && colour[1] > 0.99 && colour[2] > 0.99;
    const a = colour[3] ?? 1;
    const sprite = pictureName(w.sprite);
    const shown = w.category || (sprite ? '' : categoryOf(w.sprite));
    const picture = sprite || (shown ? `icon_${iconOfCategory[shown] || shown}` : '');
    el.classList.toggle('themed', white && !picture);
    el.dataset.sprite = picture;
    const fill = typeof w.fill === 'number' ? w.fill : 1;
    if (fill < 0.999) {
      // A bar: the track under the part filled, the picture (or the tint) cut to the fill.
      el.style.background = 'rgba(0, 0, 0, 0.4)';
      el.classList.add('track');
      const bar = document.createElement('div');
      bar.className = 'fill';
      bar.style.width = `${Math.max(0, fill) * 100}%`;
      bar.style.background = white ? (picture ? `url(img/${picture}.svg) left / ${100 / Math.max(fill, 0.01)}% 100% no-repeat` : '#ffd24a')
        : rgba(colour);
      el.appendChild(bar);
      return;
    }
    if (!picture) {
      const themed = { button: `rgba(47, 111, 208, ${a})`, backdrop: `rgba(10, 14, 30, ${0.72 * a})`,
        image: `rgba(255, 255, 255, ${0.18 * a})` }[part];
      el.style.background = white ? themed : rgba(colour);
      return;
    }
    const stretch = stretchy.has(picture);
    el.classList.add(stretch ? 'face' : 'picture');
    if (!white && stretch) {
      // A tinted face is its colour, with the face's shine over it.
      el.style.background = `linear-gradient(rgba(255,255,255,.28), rgba(0,0,0,.18)), ${rgba(colour)}`;
      el.classList.add('tinted');
    } else {
      el.style.background = `url(img/${picture}.svg) center / ${stretch ? '100% 100%' : 'contain'} no-repeat`;
      if (!white) el.style.backgroundColor = rgba(colour, 0.5);
      el.style.opacity = String(Math.max(0, Math.min(1, a)));
    }
  }

  drawSlider(el, w, box) {
    const min = w.min ?? 0, max = w.max ?? 1;
    const t = max > min ? Math.max(0, Math.min(1, ((w.value ?? 0) - min) / (max - min))) : 0;
    const vertical = w.kind === 'scrollbar' && box.height > box.width;
    el.classList.toggle('vertical', vertical);
    const track = document.createElement('div');
    track.className = 'track';
    const knob = document.createElement('div');
    knob.className = 'knob';
    if (vertical) knob.style.top = `${(1 - t) * 100}%`;  // a scroll bar's value 1 is its top
    else knob.style.left = `${4 + t * 92}%`;
    el.appendChild(track);
    el.appendChild(knob);
    el.dataset.value = String(w.value ?? 0);
  }
}
