import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import App from '../src/App.vue';

describe('App', () => {
  it('shows the product name', () => {
    expect(mount(App).get('h1').text()).toBe('Lumivane');
  });
});
