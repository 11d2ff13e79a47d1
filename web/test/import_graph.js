// Whether the page's modules import one another in a circle:
//
//   node web/test/import_graph.js FOLDER
//
// Reads the static imports (and `export ... from`) of every .js file in
// FOLDER, whose modules name one another as './name.js'. Prints each group of
// modules that import one another in a circle, with one circle through it
// ("a.js -> b.js -> a.js"), and exits 1; exits 0 when there is none. An
// import of a module FOLDER does not hold also exits 1: the graph would be
// incomplete. Needs node alone.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

// A statement at the start of a line: `import './a.js'`, `import { x } from
// './a.js'` (over several lines too), `export * from './a.js'`. The part
// before `from` holds no quote or semicolon, so a match never runs on into
// the next statement.
const STATIC_IMPORT = /^[ \t]*(?:import|export)\b\s*(?:[^'";]*?\bfrom\s*)?(['"])([^'"\n]+)\1/gm;

function importsOf(source) {
  return Array.from(source.matchAll(STATIC_IMPORT), (match) => match[2]);
}

// The modules of `folder` and, for each, the modules of `folder` it imports
// (by file name, sorted). Problems: imports of files that are not there.
function readGraph(folder) {
  const names = fs.readdirSync(folder).filter((name) => name.endsWith('.js')).sort();
  const graph = new Map();
  const problems = [];
  for (const name of names) {
    const targets = new Set();
    for (const specifier of importsOf(fs.readFileSync(path.join(folder, name), 'utf8'))) {
      if (!specifier.startsWith('./') && !specifier.startsWith('../')) continue;
      const target = path.relative(folder, path.resolve(folder, specifier));
      if (names.includes(target)) targets.add(target);
      else problems.push(name + ' imports ' + specifier + ', which ' + folder + ' does not hold');
    }
    graph.set(name, [...targets].sort());
  }
  return { graph, problems };
}

// The strongly connected components (Tarjan): modules that reach one another.
function components(graph) {
  let counter = 0;
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const found = [];
  const visit = (node) => {
    index.set(node, counter);
    low.set(node, counter);
    ++counter;
    stack.push(node);
    onStack.add(node);
    for (const next of graph.get(node)) {
      if (!index.has(next)) {
        visit(next);
        low.set(node, Math.min(low.get(node), low.get(next)));
      } else if (onStack.has(next)) {
        low.set(node, Math.min(low.get(node), index.get(next)));
      }
    }
    if (low.get(node) !== index.get(node)) return;
    const component = [];
    let member;
    do {
      member = stack.pop();
      onStack.delete(member);
      component.push(member);
    } while (member !== node);
    found.push(component.sort());
  };
  for (const node of graph.keys()) if (!index.has(node)) visit(node);
  return found;
}

// A shortest circle from `start` back to it within `members`.
function circleThrough(graph, start, members) {
  const cameFrom = new Map();
  const queue = [start];
  while (queue.length > 0) {
    const node = queue.shift();
    for (const next of graph.get(node)) {
      if (!members.has(next)) continue;
      if (next === start) {
        const circle = [start];
        for (let at = node; at !== start; at = cameFrom.get(at)) circle.unshift(at);
        return [start, ...circle];
      }
      if (!cameFrom.has(next)) {
        cameFrom.set(next, node);
        queue.push(next);
      }
    }
  }
  return null;
}

function main() {
  const folder = process.argv[2];
  if (!folder || process.argv.length > 3) {
    console.error('usage: node import_graph.js FOLDER');
    return 2;
  }
  let read;
  try {
    read = readGraph(folder);
  } catch (error) {
    console.error('import_graph.js: ' + error.message);
    return 2;
  }
  const { graph, problems } = read;
  for (const problem of problems) console.log(problem);
  const circles = components(graph).filter((component) =>
    component.length > 1 || graph.get(component[0]).includes(component[0]));
  for (const component of circles) {
    console.log('modules importing one another in a circle: ' + component.join(', '));
    console.log('  for one: ' + circleThrough(graph, component[0], new Set(component)).join(' -> '));
  }
  if (problems.length > 0 || circles.length > 0) return 1;
  console.log('no circle among the ' + graph.size + ' modules of ' + folder);
  return 0;
}

process.exitCode = main();
