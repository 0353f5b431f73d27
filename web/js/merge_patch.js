// Applies a JSON merge patch (RFC 7386) to a value and returns the result: objects merge key by
// key, a null removes its key, anything else (arrays included) replaces the value whole.
export function applyMergePatch(target, patch) {
  if (patch === null || typeof patch !== 'object' || Array.isArray(patch)) return patch;
  const out = (target !== null && typeof target === 'object' && !Array.isArray(target)) ? target : {};
  for (const key of Object.keys(patch)) {
    const value = patch[key];
    if (value === null) delete out[key];
    else out[key] = applyMergePatch(out[key], value);
  }
  return out;
}
