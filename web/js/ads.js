// Banners at their places and the full-screen ad over the whole page, from the ads facts.
export class Ads {
  constructor({ banners, overlay, kind, label, countdown, close, onClose }) {
    this.banners = banners;
    this.overlay = overlay;
    this.kind = kind;
    this.label = label;
    this.countdown = countdown;
    close.addEventListener('click', (e) => { e.stopPropagation(); onClose(); });
    this.bannerKey = '';
  }

  update(view, page) {
    const ads = (view.facts && view.facts.ads) || {};
    const banners = ads.banners || [];
    const key = JSON.stringify([banners, page.w, page.h]);
    if (key !== this.bannerKey) {
      this.bannerKey = key;
      this.banners.textContent = '';
      const scale = Math.min(page.w / 1280, page.h / 720) || 1;
      for (const b of banners) this.banners.appendChild(this.banner(b, scale));
    }
    const screen = ads.screen;
    if (screen) {
      this.overlay.hidden = false;
      this.overlay.dataset.kind = screen.kind || '';
      // The kind once: a rewarded ad whose kind already says so is not told twice.
      const kind = screen.kind || 'ad';
      this.kind.textContent = screen.rewarded && !/reward/i.test(kind) ? `${kind} (rewarded)` : kind;
      this.label.textContent = screen.label || '';
      const left = Math.max(0, Math.ceil(screen.secondsLeft ?? 0));
      this.countdown.textContent = String(left);
      this.overlay.dataset.secondsLeft = String(screen.secondsLeft ?? 0);
    } else {
      this.overlay.hidden = true;
    }
  }

  banner(b, scale) {
    const el = document.createElement('div');
    el.className = 'banner';
    el.dataset.kind = b.kind || '';
    el.textContent = `AD  ${b.kind || 'banner'}`;
    const kind = (b.kind || '').toLowerCase();
    const medium = b.large === true || kind.includes('medium') || kind.includes('rect');
    const w = (medium ? 300 : 320) * scale, h = (medium ? 250 : 50) * scale;
    el.style.width = `${w}px`;
    el.style.height = `${h}px`;
    const corner = (b.corner || 'bottom').toLowerCase();
    if (corner.includes('top')) el.style.top = '0px'; else el.style.bottom = '0px';
    if (corner.includes('left') || (!corner.includes('right') && kind.includes('left'))) el.style.left = '0px';
    else if (corner.includes('right') || kind.includes('right')) el.style.right = '0px';
    else { el.style.left = '50%'; el.style.transform = 'translateX(-50%)'; }
    if (corner === 'center' || corner === 'centre') { el.style.top = '50%'; el.style.bottom = ''; el.style.transform = 'translate(-50%, -50%)'; }
    return el;
  }
}
