// What the bundle carries: MathJax's TeX input with every TeX package loaded up front (nothing is
// loaded later, the server's script engine has no loader), the SVG output with paths written
// inline (no font cache) and the lite DOM adaptor, which needs no browser. The bundle defines
// one global function, orvantaTexToSvg(tex, display), returning the formula's SVG text; a TeX
// error throws.
import { mathjax } from 'mathjax-full/js/mathjax.js';
import { TeX } from 'mathjax-full/js/input/tex.js';
import { SVG } from 'mathjax-full/js/output/svg.js';
import { liteAdaptor } from 'mathjax-full/js/adaptors/liteAdaptor.js';
import { RegisterHTMLHandler } from 'mathjax-full/js/handlers/html.js';
import { AllPackages } from 'mathjax-full/js/input/tex/AllPackages.js';

const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);

// Without these two a bad command or macro throws instead of being drawn as an error box.
const packages = AllPackages.filter((name) => name !== 'noerrors' && name !== 'noundefined');

const tex = new TeX({
  packages,
  formatError: (jax, error) => {
    throw error;
  },
});
const svg = new SVG({ fontCache: 'none' });
const html = mathjax.document('', { InputJax: tex, OutputJax: svg });

globalThis.orvantaTexToSvg = function (source, display) {
  const node = html.convert(String(source), { display: !!display, em: 32, ex: 16, containerWidth: 1280 });
  const element = adaptor.firstChild(node);
  return adaptor.outerHTML(element);
};
