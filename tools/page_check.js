// Checks a convert --html page against the browser. For each style whose rule came back,
// each declaration's class is checked on the computed values of the two specimens, property
// by property: one classed kept or kept respelled must give both the same value; one
// changed or lost must give them different values, or have no effect on the written
// specimen (the same specimen without the property computes the same value, as when it
// states the browser's default); one changed because some of its parts were lost must keep
// the parts that came back the same. Where the pair disagrees, the claim is checked again on two
// specimens that carry only this declaration and only what came back for it: a value can
// depend on another declaration of its style (a percentage on a font size that was lost), or
// a later declaration that the filter drops can override it in the browser. Declarations
// overridden within their style, left out of the specimens, or holding var() (whose custom
// properties the specimens do not define, so that the browser drops them whole) are not
// checked. The figures
// and any disagreement are written into the page as <pre id="page-check"> for the test.
(function () {
  for (const details of document.querySelectorAll('details')) details.open = true;

  function computedWithout(element, properties) {
    const copy = element.cloneNode(true);
    for (const p of properties) copy.style.removeProperty(p);
    element.parentNode.insertBefore(copy, element.nextSibling);
    const computed = getComputedStyle(copy);
    const values = {};
    for (const p of properties) values[p] = computed.getPropertyValue(p);
    copy.remove();
    return values;
  }

  // A specimen of the same kind as `like`, in a box of its own beside like's box.
  function specimen(like, styleText) {
    const box = like.closest('.box').cloneNode(false);
    const paragraph = document.createElement('p');
    box.appendChild(paragraph);
    let element = paragraph;
    if (like.tagName === 'SPAN') {
      element = document.createElement('span');
      paragraph.appendChild(element);
    }
    element.textContent = like.textContent;
    element.setAttribute('style', styleText);
    like.closest('.side').appendChild(box);
    return element;
  }

  // The properties of a row as the browser computes them: text-decoration as its line and style.
  function browserProperties(list) {
    const out = [];
    for (const p of (list || '').split(' ').filter((p) => p)) {
      if (p === 'text-decoration') out.push('text-decoration-line', 'text-decoration-style');
      else out.push(p);
    }
    return out;
  }

  // Whether the claim holds for `written` and `returned`, with the values it was judged on.
  function holds(verdict, properties, kept, written, returned) {
    const a = getComputedStyle(written), b = getComputedStyle(returned);
    const same = (p) => a.getPropertyValue(p) === b.getPropertyValue(p);
    const values = (p) => p + ' written ' + a.getPropertyValue(p) + ', returned ' + b.getPropertyValue(p);
    if (verdict === 'kept' || verdict === 'respelled' || kept.length)
      return {holds: (kept.length ? kept : properties).every(same), values: properties.map(values)};
    const alone = computedWithout(written, properties);
    const noEffect = (p) => a.getPropertyValue(p) === alone[p];
    const result = verdict === 'lost' ? properties.every((p) => !same(p) || noEffect(p))
                                      : properties.some((p) => !same(p)) || properties.every(noEffect);
    return {holds: result, values: properties.map((p) => values(p) + ', without it ' + alone[p])};
  }

  let pairs = 0, claims = 0, onPair = 0, alone = 0, unchecked = 0;
  const disagreements = [];
  for (const style of document.querySelectorAll('article.style')) {
    const written = style.querySelector('[data-side="written"]');
    const returned = style.querySelector('[data-side="returned"]');
    if (!written || !returned) continue;
    ++pairs;
    for (const row of style.querySelectorAll('table.declarations tr[data-properties]')) {
      const verdict = row.className;
      if (verdict === 'added') continue;
      if (row.dataset.overridden || row.dataset.unshown || /var\(/i.test(row.cells[1].textContent)) {
        ++unchecked;
        continue;
      }
      ++claims;
      const properties = browserProperties(row.dataset.properties);
      const kept = browserProperties(row.dataset.kept);
      if (holds(verdict, properties, kept, written, returned).holds) {
        ++onPair;
        continue;
      }
      const declaration = row.cells[1].textContent;
      const mine = specimen(written, declaration);
      const theirs = specimen(written, row.dataset.returned);
      const check = holds(verdict, properties, kept, mine, theirs);
      mine.closest('.box').remove();
      theirs.closest('.box').remove();
      if (check.holds) {
        ++alone;
        continue;
      }
      disagreements.push(style.querySelector('h3').textContent + ': ' + verdict + ' ' + declaration + ' (' +
                         check.values.join('; ') + ')');
    }
  }
  const injected = document.querySelectorAll('script').length - 1 + document.querySelectorAll('[id^="injected"]').length;
  const out = document.createElement('pre');
  out.id = 'page-check';
  out.textContent = 'page-check: ' + pairs + ' specimen pairs, ' + claims + ' claims, ' + (onPair + alone) +
                    ' confirmed (' + onPair + ' on the pair, ' + alone + ' on the declaration alone), ' +
                    disagreements.length + ' disagreements, ' + unchecked + ' not checked, ' + injected +
                    ' injected elements\n' + disagreements.join('\n') + '\npage-check end\n';
  document.body.appendChild(out);
})();
