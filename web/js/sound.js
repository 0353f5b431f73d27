// The game's sounds synthesised with Web Audio: a short figure for each clip the game starts (by the
// clip's name: clicks, gates, wins, fails, rewards) and an engine note that follows the car's speed,
// at the game's music, effect and listener volumes. Silent until the first click or key, as browsers
// require.
export class Sound {
  constructor() {
    this.context = null;
    this.engine = null;
    this.volumes = { music: 1, effects: 1, listener: 1 };
  }

  // Called from a user gesture: the first one starts the audio.
  unlock() {
    if (this.context) {
      if (this.context.state === 'suspended') this.context.resume();
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    this.context = new Context();
  }

  update(view, started) {
    this.volumes = Object.assign({ music: 1, effects: 1, listener: 1 }, view.audio || {});
    const hud = view.facts && view.facts.hud;
    this.engineNote(hud && typeof hud.speed === 'number' && view.scene === 'Gameplay' ? Math.abs(hud.speed) : null);
    if (!this.context) return;
    for (const s of started) this.play(s);
  }

  gain(s) {
    const v = (s.volume ?? 1) * (s.music ? this.volumes.music : this.volumes.effects) * this.volumes.listener;
    return Math.max(0, Math.min(1, v)) * 0.25;
  }

  play(s) {
    const name = String(s.clip || '').toLowerCase();
    let notes;
    if (/check|gate/.test(name)) notes = [[660, 0.08], [990, 0.12]];
    else if (/win|complete|success|victory/.test(name)) notes = [[523, 0.1], [659, 0.1], [784, 0.1], [1047, 0.25]];
    else if (/fail|lose|crash|over/.test(name)) notes = [[392, 0.15], [330, 0.15], [262, 0.3]];
    else if (/coin|reward|claim|gold|cash/.test(name)) notes = [[1319, 0.06], [1760, 0.14]];
    else if (/spin|tick|reel/.test(name)) notes = [[880, 0.03]];
    else if (s.music) notes = [[262, 0.4], [330, 0.4], [392, 0.6]];
    else notes = [[740, 0.04]];  // clicks and every other short effect
    const ctx = this.context;
    let t = ctx.currentTime;
    const level = this.gain(s);
    for (const [freq, length] of notes) {
      const osc = ctx.createOscillator();
      const amp = ctx.createGain();
      osc.type = s.music ? 'sine' : 'triangle';
      osc.frequency.value = freq;
      amp.gain.setValueAtTime(level, t);
      amp.gain.exponentialRampToValueAtTime(0.0001, t + length);
      osc.connect(amp).connect(ctx.destination);
      osc.start(t);
      osc.stop(t + length + 0.02);
      t += length * 0.9;
    }
  }

  // A low saw whose pitch rises with the speed; silent without a car.
  engineNote(speedKmh) {
    const ctx = this.context;
    if (!ctx) return;
    if (speedKmh === null) {
      if (this.engine) {
        this.engine.amp.gain.setTargetAtTime(0, ctx.currentTime, 0.05);
      }
      return;
    }
    if (!this.engine) {
      const osc = ctx.createOscillator();
      const amp = ctx.createGain();
      const filter = ctx.createBiquadFilter();
      osc.type = 'sawtooth';
      filter.type = 'lowpass';
      filter.frequency.value = 900;
      amp.gain.value = 0;
      osc.connect(filter).connect(amp).connect(ctx.destination);
      osc.start();
      this.engine = { osc, amp };
    }
    const now = ctx.currentTime;
    this.engine.osc.frequency.setTargetAtTime(55 + speedKmh * 1.6, now, 0.05);
    this.engine.amp.gain.setTargetAtTime(0.05 * this.volumes.effects * this.volumes.listener, now, 0.05);
  }
}
