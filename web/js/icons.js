// An icon for each reward category, and a guess of the category from a sprite's name, shared by the
// panels and the 2D scenes.
// Marks the page's own font (DejaVu) has, so that no colour-emoji font is needed.
export const categoryIcons = {
  gold: '\u25CF', coins: '\u25CE', money: '$', energy: '\u26A1', life: '\u2665',
  gems: '\u2666', diamonds: '\u25C6', stars: '\u2605',
};

export const categoryColours = {
  gold: '#f5c518', coins: '#f0b400', money: '#3fae49', energy: '#39c6f4', life: '#e8384f',
  gems: '#b04ae0', diamonds: '#4aa3ff', stars: '#ffd84a',
};

const aliases = [
  ['gold', 'gold'], ['coin', 'coins'], ['money', 'money'], ['cash', 'money'], ['energy', 'energy'],
  ['life', 'life'], ['heart', 'life'], ['gem', 'gems'], ['diamond', 'diamonds'], ['star', 'stars'],
];

export function categoryOf(name) {
  const n = (name || '').toLowerCase();
  for (const [word, category] of aliases) if (n.includes(word)) return category;
  return '';
}

export function rgba(c, alphaScale = 1) {
  if (!c) return 'transparent';
  const f = (v) => Math.round(Math.max(0, Math.min(1, v)) * 255);
  return `rgba(${f(c[0])},${f(c[1])},${f(c[2])},${Math.max(0, Math.min(1, (c[3] ?? 1) * alphaScale))})`;
}
