// The engine's levels for the game: the UCI_Elo each sets and the rating it measured at 10
// seconds + 0.1 a move on the scale of stockfish's UCI_Elo (the README's table of the levels),
// the xboard lines that set one, its name on the page, and the visitor's level kept in the
// browser between visits. The top level plays at full strength, the limit off.
export const Levels = [
  { level: 1, elo: 600, rating: 570 },
  { level: 2, elo: 800, rating: 753 },
  { level: 3, elo: 1100, rating: 1135 },
  { level: 4, elo: 1400, rating: 1377 },
  { level: 5, elo: 1600, rating: 1571 },
  { level: 6, elo: 1800, rating: 1852 },
  { level: 7, elo: 2000, rating: 2053, full: true },
];
// A new visitor's level: one a beginner can play and a club player still enjoys.
const DefaultLevel = 3;
const LevelKey = "velmo-level";

export function levelOf(number) {
  return Levels.find((entry) => entry.level === number) ?? null;
}

export function defaultLevel() {
  return levelOf(DefaultLevel);
}

export function levelLines(level) {
  return level.full
    ? ["option UCI_LimitStrength=0", `option UCI_Elo=${level.elo}`]
    : ["option UCI_LimitStrength=1", `option UCI_Elo=${level.elo}`];
}

export function levelName(level) {
  return level.full
    ? `Level ${level.level}, full strength (about ${level.rating})`
    : `Level ${level.level} (about ${level.rating})`;
}

// The level kept from the visitor's last visit, else the default.
export function keptLevel() {
  let kept = null;
  try {
    kept = Number(localStorage.getItem(LevelKey));
  } catch {
    // storage refused (a private window): the default
  }
  return levelOf(kept) ?? defaultLevel();
}

export function keepLevel(level) {
  try {
    localStorage.setItem(LevelKey, String(level.level));
  } catch {
    // kept for this visit only
  }
}
