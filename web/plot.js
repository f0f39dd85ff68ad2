// The frame of a score plot (the game's and the review's): an SVG of 320 by 140 with the
// plies across (at least 20, numbered every ten moves) and the score from White's side up and
// down to ±bound centipawns, its grid and labels; the plot adds its own curve and points.
const Width = 320, Height = 140, Left = 30, Right = 8, Top = 8, Bottom = 18;

// { x(ply), y(cp), parts: the frame's SVG elements as text, top, bottom }
export function plotFrame(bound, plyCount) {
  const plies = Math.max(20, plyCount);
  const x = (ply) => Left + ((Width - Left - Right) * ply) / plies;
  const y = (cp) => Top + ((Height - Top - Bottom) * (bound - cp)) / (2 * bound);
  const parts = [];
  for (const cp of [bound, bound / 2, -bound / 2, -bound]) {
    parts.push(`<line class="grid" x1="${Left}" x2="${Width - Right}" y1="${y(cp)}" y2="${y(cp)}"/>`);
    parts.push(`<text x="2" y="${y(cp) + 3}">${cp > 0 ? "+" : ""}${cp / 100}</text>`);
  }
  parts.push(`<line class="axis" x1="${Left}" x2="${Width - Right}" y1="${y(0)}" y2="${y(0)}"/>`);
  parts.push(`<text x="2" y="${y(0) + 3}">0</text>`);
  for (let move = 10; move * 2 <= plies; move += 10) {
    parts.push(`<text x="${x(move * 2) - 5}" y="${Height - 5}">${move}</text>`);
  }
  return { x, y, parts, top: Top, bottom: Height - Bottom };
}

// The ply nearest to a point across the plot, given as a share of its width (0 to 1).
export function plotPly(share, plyCount) {
  const plies = Math.max(20, plyCount);
  return Math.round(((share * Width - Left) * plies) / (Width - Left - Right));
}
