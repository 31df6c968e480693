import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import Icon from '@/components/Icon.vue';
import Segmented from '@/components/Segmented.vue';
import Slider from '@/components/Slider.vue';
import Toggle from '@/components/Toggle.vue';

describe('Slider', () => {
  it('while dragged reports every position, and commits once on release', async () => {
    const wrapper = mount(Slider, { props: { modelValue: 10 } });
    const input = wrapper.get('input');
    for (let v = 11; v <= 40; v++) {
      input.element.value = String(v);
      await input.trigger('input');
    }
    await input.trigger('change');
    const moves = wrapper.emitted('update:modelValue').map(([v]) => v);
    expect(moves).toHaveLength(30);
    expect(moves.at(-1)).toBe(40);
    expect(moves.every((v) => typeof v === 'number')).toBe(true);
    expect(wrapper.emitted('change')).toEqual([[40]]);
  });

  it('fills the track after the value, not the pointer', async () => {
    const wrapper = mount(Slider, { props: { modelValue: 25, min: 0, max: 50 } });
    expect(wrapper.get('input').element.style.getPropertyValue('--p')).toBe('50%');
    await wrapper.setProps({ modelValue: -10, min: -20, max: 20 });
    expect(wrapper.get('input').element.style.getPropertyValue('--p')).toBe('25%');
  });

  it.each([
    [{ modelValue: 12, suffix: ' px' }, '12 px'],
    [{ modelValue: 12.6 }, '13%'],
    [{ modelValue: 50, suffix: '' }, '50'],
  ])('labels %o as %j', (props, label) => {
    expect(mount(Slider, { props }).get('.val').text()).toBe(label);
  });

  it('names its range input with the owner’s aria-label and keeps other attributes outside', () => {
    const wrapper = mount(Slider, {
      props: { modelValue: 3 },
      attrs: { 'aria-label': 'Volume', class: 'wide', 'data-k': 'v' },
    });
    expect(wrapper.get('input').attributes('aria-label')).toBe('Volume');
    expect(wrapper.attributes('aria-label')).toBeUndefined();
    expect(wrapper.classes()).toEqual(expect.arrayContaining(['sl', 'wide']));
    expect(wrapper.attributes('data-k')).toBe('v');
  });

  it('has no label when showValue is false', () => {
    expect(mount(Slider, { props: { modelValue: 3, showValue: false } }).find('.val').exists()).toBe(
      false,
    );
  });

  it('when disabled is greyed and emits nothing', async () => {
    const wrapper = mount(Slider, { props: { modelValue: 10, disabled: true } });
    expect(wrapper.classes()).toContain('disabled');
    const input = wrapper.get('input');
    expect(input.element.disabled).toBe(true);
    input.element.value = '30';
    input.element.dispatchEvent(new Event('input'));
    input.element.dispatchEvent(new Event('change'));
    expect(wrapper.emitted()).not.toHaveProperty('update:modelValue');
    expect(wrapper.emitted()).not.toHaveProperty('change');
  });
});

describe('Segmented', () => {
  const options = [
    { value: 1, label: 'Un', icon: 'sun' },
    { value: '2', label: 'Deux' },
  ];

  it('marks the option whose value equals the model exactly', () => {
    const active = (modelValue) =>
      mount(Segmented, { props: { modelValue, options } })
        .findAll('button')
        .map((b) => b.classes('active'));
    expect(active(1)).toEqual([true, false]);
    expect(active('1')).toEqual([false, false]);
    expect(active(2)).toEqual([false, false]);
  });

  it('emits on every click, the active option included', async () => {
    const wrapper = mount(Segmented, { props: { modelValue: 1, options } });
    const [first, second] = wrapper.findAll('button');
    await first.trigger('click');
    await first.trigger('click');
    await second.trigger('click');
    expect(wrapper.emitted('update:modelValue')).toEqual([[1], [1], ['2']]);
    expect(first.find('svg.ico').exists()).toBe(true);
    expect(second.find('svg').exists()).toBe(false);
  });

  it('when disabled emits nothing', async () => {
    const wrapper = mount(Segmented, { props: { modelValue: 1, options, disabled: true } });
    wrapper.findAll('button').forEach((b) => b.element.click());
    expect(wrapper.classes()).toContain('disabled');
    expect(wrapper.emitted()).not.toHaveProperty('update:modelValue');
  });
});

describe('Toggle', () => {
  it('asks for the other position and waits for its owner', async () => {
    const wrapper = mount(Toggle, { props: { modelValue: false, label: 'Garder éveillé' } });
    const button = wrapper.get('button');
    expect(button.attributes()).toMatchObject({
      role: 'switch',
      'aria-checked': 'false',
      'aria-label': 'Garder éveillé',
    });
    await button.trigger('click');
    expect(wrapper.emitted('update:modelValue')).toEqual([[true]]);
    expect(button.classes()).not.toContain('on'); // nothing changes until the owner says so
    await wrapper.setProps({ modelValue: true });
    expect(button.classes()).toContain('on');
    expect(button.attributes('aria-checked')).toBe('true');
  });

  it('when disabled cannot be clicked', () => {
    const wrapper = mount(Toggle, { props: { modelValue: true, disabled: true } });
    wrapper.get('button').element.click();
    expect(wrapper.emitted()).not.toHaveProperty('update:modelValue');
  });
});

describe('Icon', () => {
  it('draws a line icon of the given size, hidden from assistive technology', () => {
    const svg = mount(Icon, { props: { name: 'monitor', size: 14 } }).get('svg');
    expect(svg.attributes()).toMatchObject({
      class: 'ico',
      width: '14',
      height: '14',
      viewBox: '0 0 24 24',
      fill: 'none',
      stroke: 'currentColor',
      'stroke-width': '1.8',
      'aria-hidden': 'true',
    });
    expect(svg.element.children.length).toBeGreaterThan(0);
  });

  it('knows every icon the interface names', async () => {
    const { icons } = await import('@/components/icons.js');
    const names = `home layout monitor palette volume mute cpu sparkles settings power sun moon lock
      trash wifi bluetooth mic micoff play plus x check refresh keyboard save folder image zap pin
      center maximize arrowright eye clock shield bell minimize square cascade thermometer taskbar
      download upload edit copy battery app star bulb message external file search globe grid
      music user start key`.split(/\s+/);
    expect(Object.keys(icons).sort()).toEqual([...names].sort());
  });

  it('draws the square for an unknown name', () => {
    const html = (name) => mount(Icon, { props: { name } }).html();
    expect(html('nope')).toBe(html('square'));
    expect(html('monitor')).not.toBe(html('square'));
  });
});
