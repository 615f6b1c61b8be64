// The peer parser: the public `mermaid` package under a jsdom window. Only its parse step
// runs (getDiagramFromText fills the diagram's database; nothing is rendered).
import { JSDOM } from 'jsdom';

const dom = new JSDOM('<!DOCTYPE html><body></body>');
globalThis.window = dom.window;
globalThis.document = dom.window.document;

const { default: mermaid } = await import('mermaid');
mermaid.initialize({ startOnLoad: false, securityLevel: 'strict' });

// Quiet the package's own console output for texts it refuses.
const quiet = (fn) => async (...args) => {
  const saved = [console.error, console.warn, console.log, console.info, console.debug];
  console.error = console.warn = console.log = console.info = console.debug = () => {};
  try { return await fn(...args); } finally {
    [console.error, console.warn, console.log, console.info, console.debug] = saved;
  }
};

export const parsePeer = quiet(async (text) => {
  try {
    return await mermaid.mermaidAPI.getDiagramFromText(text);
  } catch {
    return null;
  }
});

export { mermaid };
