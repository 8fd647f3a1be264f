package android.view;
import android.content.Context;
import java.util.ArrayList;
import java.util.List;
public class View {
    public static final int SYSTEM_UI_FLAG_LAYOUT_STABLE = 0x100, SYSTEM_UI_FLAG_LAYOUT_HIDE_NAVIGATION = 0x200,
        SYSTEM_UI_FLAG_LAYOUT_FULLSCREEN = 0x400, SYSTEM_UI_FLAG_HIDE_NAVIGATION = 0x2, SYSTEM_UI_FLAG_FULLSCREEN = 0x4,
        SYSTEM_UI_FLAG_IMMERSIVE_STICKY = 0x1000;
    public interface OnApplyWindowInsetsListener { WindowInsets onApplyWindowInsets(View v, WindowInsets insets); }
    public int systemUi, background;
    public OnApplyWindowInsetsListener insetsListener;
    public final List<Runnable> posted = new ArrayList<>();  // run by the test, as the main thread would
    public View() {}
    public View(Context c) {}
    public void setSystemUiVisibility(int v) { systemUi = v; }
    public void setBackgroundColor(int c) { background = c; }
    public void setOnApplyWindowInsetsListener(OnApplyWindowInsetsListener l) { insetsListener = l; }
    public boolean post(Runnable r) { posted.add(r); return true; }
    public boolean postDelayed(Runnable r, long ms) { posted.add(r); return true; }
    public boolean removeCallbacks(Runnable r) { while (posted.remove(r)) {} return true; }
}
