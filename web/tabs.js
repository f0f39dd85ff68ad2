// The tab bar in the header: Play (the game against the engine), Analysis and Review. One
// view shows at a time; the others are hidden. Each change says on the document which view
// is shown ("viewchange", detail.view) so that a view can start or stop its engine's search,
// and the body's data-view tells the tests and the style sheet. The page opens on the view
// the address's #fragment names (#analysis, #review), otherwise on Play, and changes view when
// the fragment changes.
const Views = ["play", "analysis", "review"];

const buttons = new Map(Views.map((view) => [view, document.querySelector(`#tabs [data-tab="${view}"]`)]));
const sections = new Map(Views.map((view) => [view, document.querySelector(`[data-view="${view}"]`)]));

export function showView(view) {
  if (!Views.includes(view) || view === document.body.dataset.view) return;
  for (const name of Views) {
    sections.get(name).hidden = name !== view;
    buttons.get(name).setAttribute("aria-selected", String(name === view));
  }
  document.body.dataset.view = view;
  if (location.hash !== `#${view}` && (view !== "play" || location.hash)) {
    history.replaceState(null, "", view === "play" ? location.pathname + location.search : `#${view}`);
  }
  document.dispatchEvent(new CustomEvent("viewchange", { detail: { view } }));
}

for (const [view, button] of buttons) button.addEventListener("click", () => showView(view));
showView(location.hash.slice(1) || "play");
// A view named in the address on the open page (typed, a link followed, the browser's back
// button): it is shown, and the page goes to its top as on opening.
addEventListener("hashchange", () => {
  const view = location.hash.slice(1) || "play";
  if (!Views.includes(view)) return;
  showView(view);
  scrollTo(0, 0);
});
// The fragment also names the view's section, which the browser scrolls to once the page has
// loaded: the page opens at its top instead, the tabs in sight.
addEventListener("load", () => Views.includes(location.hash.slice(1)) && setTimeout(() => scrollTo(0, 0)));
