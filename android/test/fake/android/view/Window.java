package android.view;
public class Window {
    public int flags;
    public final View decor = new View();
    public WindowManager.LayoutParams attributes = new WindowManager.LayoutParams();
    public void addFlags(int f) { flags |= f; }
    public void clearFlags(int f) { flags &= ~f; }
    public View getDecorView() { return decor; }
    public WindowManager.LayoutParams getAttributes() { return attributes; }
    public void setAttributes(WindowManager.LayoutParams p) { attributes = p; }
}
