// The start menu's calculator: a small recursive-descent reader, never eval or Function.

const numberAt = /\d+(?:\.\d*)?|\.\d+/y;
const percentOf = /^(\d+(?:\.\d*)?|\.\d+)%(?:de|of)(\d+(?:\.\d*)?|\.\d+)$/i;
const allowed = /^[0-9.+\-*/()%]+$/;
const digitThenOperator = /\d[+\-*/%]/;

function parse(text) {
  let pos = 0;
  const fail = () => {
    throw new SyntaxError(String(pos));
  };

  function primary() {
    if (text[pos] === '(') {
      pos += 1;
      const value = sum();
      if (text[pos] !== ')') fail();
      pos += 1;
      return value;
    }
    numberAt.lastIndex = pos;
    const match = numberAt.exec(text);
    if (!match) fail();
    pos += match[0].length;
    let value = Number(match[0]);
    if (text[pos] === '%') {
      pos += 1;
      value /= 100;
    }
    return value;
  }

  function unary() {
    if (text[pos] === '-') {
      pos += 1;
      return -unary();
    }
    return primary();
  }

  function product() {
    let value = unary();
    while (text[pos] === '*' || text[pos] === '/') {
      const op = text[pos];
      pos += 1;
      const right = unary();
      value = op === '*' ? value * right : value / right;
    }
    return value;
  }

  function sum() {
    let value = product();
    while (text[pos] === '+' || text[pos] === '-') {
      const op = text[pos];
      pos += 1;
      const right = product();
      value = op === '+' ? value + right : value - right;
    }
    return value;
  }

  const value = sum();
  if (pos !== text.length) fail();
  return value;
}

const format = new Intl.NumberFormat('fr-BE', { maximumFractionDigits: 8 });

/** The query's value as "fr-BE" text, or null when the query is no calculation. */
export function evalCalc(query) {
  const text = String(query ?? '')
    .replace(/\s+/g, '')
    .replaceAll(',', '.')
    .replaceAll('×', '*')
    .replaceAll('÷', '/');
  let value;
  const of = percentOf.exec(text);
  if (of) {
    value = (Number(of[1]) / 100) * Number(of[2]);
  } else {
    if (!allowed.test(text) || !digitThenOperator.test(text)) return null;
    try {
      value = parse(text);
    } catch {
      return null;
    }
  }
  if (!Number.isFinite(value)) return null;
  const rounded = Math.round(value * 1e8) / 1e8;
  return format.format(rounded === 0 ? 0 : rounded);
}
